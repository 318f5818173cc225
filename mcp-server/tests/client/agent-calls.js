// An agent that speaks to the server its configuration registers message by message, as a coding agent's
// own client does on the wire: it starts the server, initializes the session, then writes each message
// it is given as one line, exactly as given (a malformed one too), and reports the server's reply to it.
// Run by the agent's own program; the journey that started it judges the replies.
//   agent-calls.js <server command> <its arguments, a JSON array> <the messages, a JSON array of
//     { name, line, save }>
// In a line, {{projectId}} stands for the projectId of the last reply's structured content that held
// one. With save, the reply's image is written to that file and the reply reports it without its bytes.
// Each reply goes to descriptor 3 as one JSON line { step: name, ok, reply } (ok: false with error when
// none came); the first line is { pid }, the last { end: true }.
import { spawn } from 'node:child_process';
import { createWriteStream, writeFileSync } from 'node:fs';
import { createInterface } from 'node:readline';

const [tool, toolArguments, messages] = process.argv.slice(2);
const report = createWriteStream(null, { fd: 3 });
const tell = (record) => new Promise((resolve) => report.write(`${JSON.stringify(record)}\n`, resolve));

// Generous for a loaded sanitizer build and a consent panel the person answers first.
const replyLimitMilliseconds = 120000;

const server = spawn(tool, JSON.parse(toolArguments), { stdio: ['pipe', 'pipe', 'inherit'], env: { ...process.env } });
const replies = [];
const waiting = [];
// Only answers: a message with an id and no method. Notifications and the server's own requests are not
// replies to what was sent.
createInterface({ input: server.stdout }).on('line', (line) => {
  let message;
  try {
    message = JSON.parse(line);
  } catch {
    message = { unparsable: line };
  }
  if (!('id' in message) && !('unparsable' in message)) return;
  if ('method' in message) return;
  replies.push(message);
  for (const wake of waiting.splice(0)) wake();
});
server.on('exit', () => {
  for (const wake of waiting.splice(0)) wake();
});

async function nextReply() {
  const deadline = Date.now() + replyLimitMilliseconds;
  while (replies.length === 0) {
    if (server.exitCode !== null || server.signalCode !== null) throw new Error('the server ended without a reply');
    const left = deadline - Date.now();
    if (left <= 0) throw new Error(`no reply within ${replyLimitMilliseconds} ms`);
    await new Promise((resolve) => {
      waiting.push(resolve);
      setTimeout(resolve, left);
    });
  }
  return replies.shift();
}

async function exchange(line) {
  server.stdin.write(`${line}\n`);
  return nextReply();
}

async function main() {
  await tell({ pid: process.pid });
  const initialized = await exchange(JSON.stringify({ jsonrpc: '2.0', id: 'initialize', method: 'initialize',
    params: { protocolVersion: '2025-06-18', capabilities: {}, clientInfo: { name: 'kestrovane-agent-calls', version: '1.0.0' } } }));
  if (!initialized.result) {
    await tell({ step: 'initialize', ok: false, error: JSON.stringify(initialized) });
  } else {
    server.stdin.write(`${JSON.stringify({ jsonrpc: '2.0', method: 'notifications/initialized' })}\n`);
    let projectId = '';
    for (const { name, line, save } of JSON.parse(messages)) {
      try {
        const reply = await exchange(line.replaceAll('{{projectId}}', projectId));
        projectId = reply.result?.structuredContent?.projectId ?? projectId;
        const image = (reply.result?.content ?? []).find((block) => block.type === 'image');
        if (save && image) {
          writeFileSync(save, Buffer.from(image.data, 'base64'));
          image.data = `${image.data.length} characters of base64`;
        }
        await tell({ step: name, ok: true, reply });
      } catch (error) {
        await tell({ step: name, ok: false, error: String(error?.message ?? error) });
        break;
      }
    }
  }
  server.stdin.end();
  await new Promise((resolve) => (server.exitCode !== null ? resolve() : server.on('exit', resolve)));
  await tell({ end: true });
  report.end();
}

main().then(() => process.exit(0), () => process.exit(1));
