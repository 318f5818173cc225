// The server as a coding agent's MCP client sees it: the reference TypeScript SDK's client over stdio.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { advertisedTool } from './ClientConnection.js';
import { callFrames, openSession } from './ScriptedSession.js';

const caseLimit = { timeout: 30000 };

const projectSchema = {
  type: 'object',
  properties: { projectId: { type: 'string' } },
  required: ['projectId'],
  additionalProperties: false,
};
const resultSchema = { type: 'object', properties: { ok: { type: 'boolean' } }, required: ['ok'] };

function contractTool(name, readOnly) {
  return {
    name,
    title: `Title of ${name}`,
    description: `Does ${name}.`,
    inputSchema: name === 'capture_screenshot' ? { type: 'object' } : projectSchema,
    outputSchema: resultSchema,
    annotations: { readOnlyHint: readOnly, destructiveHint: !readOnly, idempotentHint: readOnly, openWorldHint: false },
    wireCommands: [`command.${name}`],
  };
}

const tools = [
  contractTool('open_project', false),
  contractTool('inspect_project', true),
  contractTool('capture_screenshot', false),
  contractTool('export_project', false),
];
const contract = { answer: { contractVersion: '1', implementationVersion: '2.4.6', tools } };

function success(response) {
  return { answer: { response, isError: false } };
}

const pixel = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==';

async function listed(session) {
  // The client checks structured content against output schemas only for tools it has listed.
  return (await session.client.listTools()).tools;
}

async function assertRejects(promise, code, pattern) {
  await assert.rejects(promise, (error) => {
    assert.equal(error.code, code, error.message);
    if (pattern) assert.match(error.message, pattern);
    return true;
  });
}

test('the handshake, the identity, the tool list and a successful call', caseLimit, async (t) => {
  const session = await openSession(t, {
    contract,
    calls: {
      open_project: success({ ok: true, projectId: 'p1' }),
      capture_screenshot: success({ ok: true, imageBase64: pixel, mimeType: 'image/png' }),
    },
  });
  const { client } = session;
  const identity = client.getServerVersion();
  assert.equal(identity.name, 'kestrovane');
  assert.equal(identity.title, 'Kestrovane');
  assert.equal(identity.version, '2.4.6');
  assert.deepEqual(Object.keys(client.getServerCapabilities()), ['tools']);
  assert.match(client.getInstructions(), /^Start caption generation with generate_captions/);
  assert.match(client.getInstructions(), /about 65 seconds/);
  assert.deepEqual(await client.ping(), {});

  const listedTools = await listed(session);
  assert.deepEqual(listedTools, tools.map(advertisedTool));

  const opened = await client.callTool({ name: 'open_project', arguments: { projectId: 'p1' } });
  assert.deepEqual(opened.structuredContent, { ok: true, projectId: 'p1' });
  assert.ok(!opened.isError);
  assert.deepEqual(JSON.parse(opened.content[0].text), opened.structuredContent);

  const captured = await client.callTool({ name: 'capture_screenshot', arguments: {} });
  assert.ok(captured.content.some((block) => block.type === 'image' && block.data === pixel && block.mimeType === 'image/png'),
    JSON.stringify(captured.content));

  const recorded = await session.finish();
  assert.equal(recorded.exitStatus, 0, session.standardError());
  assert.deepEqual(recorded.frames[0], { id: '1', operation: 'contract' });
  assert.deepEqual(session.errors, []);
});

test('every error result passes the client\'s own output schema check', caseLimit, async (t) => {
  const session = await openSession(t, {
    contract,
    calls: {
      open_project: { error: { code: 'project_not_found', message: 'No such project.' } },
      inspect_project: success({ ok: 'not a boolean' }),
      export_project: { close: true },
    },
  });
  await listed(session);
  const results = [];
  for (const name of ['open_project', 'inspect_project', 'export_project']) {
    results.push(await session.client.callTool({ name, arguments: { projectId: 'p1' } }));
  }
  for (const result of results) {
    assert.equal(result.isError, true, JSON.stringify(result));
    assert.equal(result.structuredContent.ok, false);
  }
  assert.equal(results[1].structuredContent.code, 'invalid_response');
  assert.equal(results[2].structuredContent.code, 'outcome_unknown');
  const recorded = await session.finish();
  assert.equal(recorded.exitStatus, 0, session.standardError());
});

test('refused arguments and unknown methods leave the session usable', caseLimit, async (t) => {
  const session = await openSession(t, { contract, calls: { inspect_project: success({ ok: true }) } });
  const { client } = session;
  await listed(session);
  await assertRejects(client.callTool({ name: 'open_project', arguments: {} }), -32602,
    /invalid arguments for Kestrovane tool "open_project": projectId is missing; it must be a string\./);
  await assertRejects(client.request({ method: 'resources/list', params: {} }, (await import('@modelcontextprotocol/sdk/types.js')).ListResourcesResultSchema), -32601);
  const after = await client.callTool({ name: 'inspect_project', arguments: { projectId: 'p1' } });
  assert.deepEqual(after.structuredContent, { ok: true });
  const recorded = await session.finish();
  assert.equal(recorded.exitStatus, 0, session.standardError());
  assert.equal(callFrames(recorded).length, 1, 'a refused call never reaches the parent');
});

test('consent answers are asked again with the same arguments', caseLimit, async (t) => {
  const session = await openSession(t, {
    contract,
    calls: { open_project: [{ consent: true }, { consent: true }, success({ ok: true, projectId: 'p7' })] },
  });
  await listed(session);
  const result = await session.client.callTool({ name: 'open_project', arguments: { projectId: 'p7' } });
  assert.deepEqual(result.structuredContent, { ok: true, projectId: 'p7' });
  const recorded = await session.finish();
  assert.equal(recorded.exitStatus, 0, session.standardError());
  const calls = callFrames(recorded);
  assert.equal(calls.length, 3);
  for (const frame of calls) assert.deepEqual(frame.arguments, { projectId: 'p7' });
});

test('a ninth call while the parent holds eight gets the concurrency limit', caseLimit, async (t) => {
  const session = await openSession(t, { contract, announce: true, calls: { export_project: { hold: true } } });
  await listed(session);
  const settled = [];
  const calls = Array.from({ length: 9 }, (_, index) =>
    session.client.callTool({ name: 'export_project', arguments: { projectId: `p${index}` } }).then((result) => {
      settled.push(result);
      return result;
    }));
  const first = await Promise.race(calls);
  assert.equal(first.isError, true);
  assert.equal(first.structuredContent.code, 'too_many_concurrent_requests', JSON.stringify(first));
  await session.callsArrived(8);
  assert.equal(settled.length, 1, 'the eight held calls are still waiting');
  const recorded = await session.finish();
  assert.equal(recorded.exitStatus, 0, session.standardError());
  assert.equal(callFrames(recorded).length, 8);
  const forwarded = callFrames(recorded).map((frame) => frame.arguments.projectId);
  const refused = Array.from({ length: 9 }, (_, index) => `p${index}`).filter((id) => !forwarded.includes(id));
  assert.equal(refused.length, 1);
  assert.ok(JSON.stringify(first.structuredContent).includes(`"projectId":"${refused[0]}"`), JSON.stringify(first));
});

test('an abandoned call is cancelled at the parent and never answered', caseLimit, async (t) => {
  const session = await openSession(t, {
    contract,
    announce: true,
    calls: { export_project: { hold: true }, open_project: success({ ok: true, projectId: 'p2' }) },
  });
  await listed(session);
  const abandon = new AbortController();
  const abandoned = session.client.callTool({ name: 'export_project', arguments: { projectId: 'p1' } }, undefined,
    { signal: abandon.signal });
  await session.callsArrived(1);
  abandon.abort();
  await assert.rejects(abandoned);
  const after = await session.client.callTool({ name: 'open_project', arguments: { projectId: 'p2' } });
  assert.deepEqual(after.structuredContent, { ok: true, projectId: 'p2' });
  const recorded = await session.finish();
  assert.equal(recorded.exitStatus, 0, session.standardError());
  const exported = callFrames(recorded).find((frame) => frame.tool === 'export_project');
  const cancels = callFrames(recorded, 'cancel');
  assert.equal(cancels.length, 1, JSON.stringify(recorded.frames));
  assert.equal(cancels[0].targetId, exported.id);
  assert.deepEqual(session.errors, [], 'no response for the abandoned call reached the client');
});
