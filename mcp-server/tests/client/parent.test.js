// The real parent as a coding agent's MCP client meets it before Kestrovane is started: kestrovane-mcp
// in mcp mode from a keyless install tree, launching and verifying the real MCP server beside it, with a
// scratch HOME in which no application runs.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { createInterface } from 'node:readline';
import { advertisedTool, connectClient, requiredPath } from './ClientConnection.js';

const caseLimit = { timeout: 30000 };

// The tree holder builds the tree, tells where it is, and removes it once its standard input ends,
// also when this process dies.
let tree;
let holder;
before(async () => {
  holder = spawn(requiredPath('KV_MCP_REAL_SERVER_TREE_HOLDER'), [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const ended = once(holder, 'exit').then(([status]) => {
    throw new Error(`the tree holder ended with ${status} before it told of a tree`);
  });
  const [line] = await Promise.race([once(createInterface({ input: holder.stdout }), 'line'), ended]);
  ended.catch(() => {});
  tree = JSON.parse(line);
}, caseLimit);
after(async () => {
  holder.stdin.end();
  if (holder.exitCode === null) await once(holder, 'exit');
});

async function connectParent(t) {
  const env = Object.fromEntries(tree.environment.map((entry) => {
    const split = entry.indexOf('=');
    return [entry.slice(0, split), entry.slice(split + 1)];
  }));
  return connectClient(t, { command: tree.tool, args: ['mcp'], env });
}

test('the handshake completes through the parent', caseLimit, async (t) => {
  const { client, errors } = await connectParent(t);
  assert.equal(client.getServerVersion().name, 'kestrovane');
  assert.equal(client.getServerVersion().version, '4.5.6', 'the version of the tree the parent lies in');
  assert.deepEqual(Object.keys(client.getServerCapabilities()), ['tools']);
  assert.deepEqual(await client.ping(), {});
  assert.deepEqual(errors, []);
});

test('the client accepts the shipped contract\'s whole tool list', caseLimit, async (t) => {
  const { client, errors } = await connectParent(t);
  const { tools } = await client.listTools();
  assert.deepEqual(tools, tree.tools.map(advertisedTool));
  assert.deepEqual(errors, []);
});

test('a call while no application runs is an error result the client accepts', caseLimit, async (t) => {
  const connection = await connectParent(t);
  const { client, errors } = connection;
  // The client checks a result against the output schema only for a tool it has listed.
  await client.listTools();
  const calls = [
    { name: 'status', arguments: {} },
    { name: 'save_project', arguments: { projectId: '6F9619FF-8B86-D011-B42D-00C04FC964FF' } },
  ];
  for (const call of calls) {
    const result = await client.callTool(call);
    assert.equal(result.isError, true, JSON.stringify(result));
    assert.equal(result.structuredContent.ok, false, JSON.stringify(result));
    assert.equal(result.structuredContent.code, 'automation_unavailable', JSON.stringify(result));
    assert.deepEqual(JSON.parse(result.content[0].text), result.structuredContent);
  }
  assert.deepEqual(errors, []);
  assert.equal(connection.standardError, '');
});
