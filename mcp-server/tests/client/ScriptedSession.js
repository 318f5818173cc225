// One MCP session of the reference client with the real server, which kv_mcp_scripted_parent starts as
// its child and serves as the scenario says.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { connectClient, requiredPath } from './ClientConnection.js';

export async function openSession(t, scenario) {
  const folder = mkdtempSync(join(tmpdir(), 'kv-mcp-client-'));
  const record = join(folder, 'record.json');
  const scenarioPath = join(folder, 'scenario.json');
  writeFileSync(scenarioPath, JSON.stringify({ ...scenario, server: requiredPath('KV_MCP_SERVER'), record }));
  // The sanitizer options and the rest of this environment must reach the server too.
  const connection = await connectClient(t, {
    command: requiredPath('KV_MCP_SCRIPTED_PARENT'),
    args: [scenarioPath],
    env: { ...process.env },
  });
  const { client } = connection;

  return {
    client,
    errors: connection.errors,
    standardError: () => connection.standardError,
    // Resolves once the parent has told of this many calls' arrival.
    async callsArrived(count) {
      const arrived = () => connection.standardError.split('kv_mcp_scripted_parent: received call').length - 1;
      while (arrived() < count) await new Promise((resolve) => connection.standardErrorWaiters.push(resolve));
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
