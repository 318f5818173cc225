// The reference client over stdio with one of our programs as its command, as a coding agent starts it.
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

export function requiredPath(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} must name the built program; run this test through ctest`);
  return value;
}

// The transport passes a child only a short list of variables by default, so the caller names the
// whole environment. The test's own after-hook closes the client too, so that a failed or timed-out
// case leaves no process behind.
export async function connectClient(t, { command, args, env }) {
  const transport = new StdioClientTransport({ command, args, env, stderr: 'pipe' });
  const connection = {
    client: new Client({ name: 'kestrovane-client-tests', version: '1.0.0' }),
    errors: [],
    standardError: '',
    // Called once each, the next time the program writes to standard error.
    standardErrorWaiters: [],
  };
  transport.stderr.setEncoding('utf8');
  transport.stderr.on('data', (text) => {
    connection.standardError += text;
    for (const waiter of connection.standardErrorWaiters.splice(0)) waiter();
  });
  connection.client.onerror = (error) => connection.errors.push(error);
  t.after(() => connection.client.close());
  await connection.client.connect(transport);
  return connection;
}

// The tool as the client lists it for a tool of the contract: the contract's own fields without the
// wire commands (and the stricter validation schema), the title repeated among the annotations.
export function advertisedTool({ wireCommands, validationSchema, annotations, ...tool }) {
  return { ...tool, annotations: { title: tool.title, ...annotations } };
}
