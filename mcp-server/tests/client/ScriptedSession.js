// One MCP session of the reference client with the real server, which kv_mcp_scripted_parent starts as
// its child and serves as the scenario says.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

function requiredPath(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} must name the built program; run this test through ctest`);
  return value;
}

// The test's own after-hook closes the session too, so that a failed or timed-out case leaves no process behind.
export async function openSession(t, scenario) {
  const folder = mkdtempSync(join(tmpdir(), 'kv-mcp-client-'));
  const record = join(folder, 'record.json');
  const scenarioPath = join(folder, 'scenario.json');
  writeFileSync(scenarioPath, JSON.stringify({ ...scenario, server: requiredPath('KV_MCP_SERVER'), record }));
  // The transport passes a child only a short list of variables by default; the sanitizer options and
  // the rest of this environment must reach the server too.
  const transport = new StdioClientTransport({
    command: requiredPath('KV_MCP_SCRIPTED_PARENT'),
    args: [scenarioPath],
    env: { ...process.env },
    stderr: 'pipe',
  });
  let standardError = '';
  const announced = [];
  transport.stderr.setEncoding('utf8');
  transport.stderr.on('data', (text) => {
    standardError += text;
    for (const waiter of announced.splice(0)) waiter();
  });
  const client = new Client({ name: 'kestrovane-client-tests', version: '1.0.0' });
  const errors = [];
  client.onerror = (error) => errors.push(error);
  t.after(() => client.close());
  await client.connect(transport);

  return {
    client,
    errors,
    standardError: () => standardError,
    // Resolves once the parent has told of this many calls' arrival.
    async callsArrived(count) {
      const arrived = () => standardError.split('kv_mcp_scripted_parent: received call').length - 1;
      while (arrived() < count) await new Promise((resolve) => announced.push(resolve));
    },
    // Closes the connection as an agent does and gives what the parent recorded.
    async finish() {
      await client.close();
      try {
        return JSON.parse(readFileSync(record, 'utf8'));
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    },
  };
}

export function callFrames(recorded, operation = 'call') {
  return recorded.frames.filter((frame) => frame.operation === operation);
}
