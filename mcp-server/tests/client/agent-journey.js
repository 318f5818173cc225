// The agent's whole way through Kestrovane, run by the agent's own program: the reference client starts
// the server the agent's configuration registers, as a coding agent starts a configured server, and
// records, generates captions, annotates, zooms, edits, exports and takes a screenshot. Each step's outcome goes to descriptor 3 as one JSON
// line ({ step, ok, detail } or { step, ok: false, error }); the journey that started this program
// reads them, answers the consent panel and judges the run. The first failed step ends the run.
//   agent-journey.js <server command> <its arguments, a JSON array> <output folder> <recorded speech WAV>
//     <its words, space-separated>
// The server's command and arguments are those the agent's configuration registers.
// The speech is played into the desktop's sound server while the recording runs; captions generated
// from the recording must hold at least one of its words.
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import { createWriteStream, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';

const [tool, toolArguments, outputFolder, speech, spokenWords] = process.argv.slice(2);
const report = createWriteStream(null, { fd: 3 });
const tell = (record) => new Promise((resolve) => report.write(`${JSON.stringify(record)}\n`, resolve));

// Generous bounds for a loaded sanitizer build; a step that outlasts them fails by name.
const waitLimitMilliseconds = 120000;
const askingIntervalMilliseconds = 200;

// Asks until the answer satisfies the condition, or fails once the limit has passed.
async function until(what, ask, satisfied) {
  const deadline = Date.now() + waitLimitMilliseconds;
  for (;;) {
    const answer = await ask();
    if (satisfied(answer)) return answer;
    if (Date.now() > deadline) throw new Error(`${what} did not come: last answer ${JSON.stringify(answer)}`);
    await delay(askingIntervalMilliseconds);
  }
}

const client = new Client({ name: 'kestrovane-agent-journey', version: '1.0.0' });

// A successful call's structured result, which the text content repeats.
async function call(name, args = {}) {
  const result = await client.callTool({ name, arguments: args }, undefined, { timeout: waitLimitMilliseconds });
  assert.equal(result.isError ?? false, false, `${name} failed: ${JSON.stringify(result)}`);
  assert.equal(result.structuredContent?.ok, true, JSON.stringify(result));
  assert.deepEqual(JSON.parse(result.content[0].text), result.structuredContent);
  return result.structuredContent;
}

function probe(file) {
  return JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_format', '-show_streams', '-of', 'json', file], { encoding: 'utf8' }));
}

// The frame at that timeline time as the agent sees it: the reply's image block, kept in the output
// folder under the name given.
async function preview(projectId, at, name) {
  const result = await client.callTool({ name: 'inspect_project', arguments: { action: 'preview', projectId, at, maxWidth: 1024 } }, undefined,
    { timeout: waitLimitMilliseconds });
  assert.equal(result.isError ?? false, false, `preview failed: ${JSON.stringify(result)}`);
  const image = result.content.find((block) => block.type === 'image');
  assert.ok(image, `no image in ${JSON.stringify(result.content.map((block) => block.type))}`);
  assert.equal(image.mimeType, 'image/jpeg');
  const path = join(outputFolder, `${name}.jpg`);
  writeFileSync(path, Buffer.from(image.data, 'base64'));
  return { path, width: result.structuredContent.width, height: result.structuredContent.height };
}

// A picture's grey levels, one byte a pixel, after the filter (ffmpeg's -vf) has made it width × height.
const comparedWidth = 256;
const comparedHeight = 160;
function greys(path, filter = '') {
  const scaled = `${filter}${filter ? ',' : ''}scale=${comparedWidth}:${comparedHeight}:flags=area`;
  const bytes = execFileSync('ffmpeg', ['-v', 'error', '-i', path, '-vf', scaled, '-f', 'rawvideo', '-pix_fmt', 'gray', '-'], { maxBuffer: 1 << 24 });
  assert.equal(bytes.length, comparedWidth * comparedHeight, `${path} decoded to ${bytes.length} bytes`);
  return bytes;
}

// The mean absolute difference of two grey pictures within the rectangle (fractions of the picture).
function difference(a, b, area = { x: 0, y: 0, width: 1, height: 1 }) {
  const [left, top] = [Math.round(area.x * comparedWidth), Math.round(area.y * comparedHeight)];
  const [right, bottom] = [Math.round((area.x + area.width) * comparedWidth), Math.round((area.y + area.height) * comparedHeight)];
  let sum = 0;
  for (let y = top; y < bottom; ++y)
    for (let x = left; x < right; ++x) sum += Math.abs(a[y * comparedWidth + x] - b[y * comparedWidth + x]);
  return sum / ((right - left) * (bottom - top));
}

// What the journey learns on its way: the ids and numbers later steps use.
const journey = {};
const recordedSeconds = 4;
const uuid = /^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$/i;

const steps = [
  ['connect', async () => {
    journey.transport = new StdioClientTransport({ command: tool, args: JSON.parse(toolArguments), env: { ...process.env }, stderr: 'inherit' });
    await client.connect(journey.transport);
    const { tools } = await client.listTools();
    const names = tools.map((listed) => listed.name);
    assert.equal(client.getServerVersion().name, 'kestrovane');
    for (const name of ['status', 'list_capture_targets', 'capture', 'control_recording', 'inspect_project', 'edit_timeline', 'export', 'close_project'])
      assert.ok(names.includes(name), `${name} is not listed: ${names}`);
    return { server: client.getServerVersion(), tools: names };
  }],
  ['status', async () => {
    const status = await call('status', { includeServerIdentity: true });
    assert.equal(status.recording, false);
    assert.equal(status.editorOpen, false);
    assert.deepEqual(status.openProjectIds, []);
    assert.equal(status.permissions.screenRecording, 'granted');
    assert.equal(typeof status.pid, 'number');
    return status;
  }],
  ['targets', async () => {
    const targets = await call('list_capture_targets');
    const main = targets.displays.find((display) => display.isMain);
    assert.ok(main, JSON.stringify(targets));
    assert.deepEqual(main.frame, { x: 0, y: 0, width: 1280, height: 800 });
    journey.display = main;
    // The window whose text the screenshot's recognition is to read, shown beside the application.
    assert.ok(targets.windows.some((window) => window.title === 'xmessage'), JSON.stringify(targets.windows));
    return targets;
  }],
  ['record', async () => {
    const started = await call('capture', { action: 'record', target: { kind: 'display', id: journey.display.id } });
    assert.equal(started.recording, true);
    assert.match(started.operationId, uuid);
    return started;
  }],
  ['recording', async () => {
    // The speech sounds on the desktop while the recording runs; paplay returns once it has played.
    execFileSync('paplay', [speech]);
    const status = await until(`${recordedSeconds} s of recording`, () => call('status'), (answer) => answer.recordingElapsed >= recordedSeconds);
    assert.equal(status.recording, true);
    assert.deepEqual(status.recordingTarget, { displayId: journey.display.id, kind: 'display' });
    return status;
  }],
  ['stop', async () => {
    const stopped = await call('control_recording', { action: 'stop' });
    assert.equal(stopped.recording, false);
    assert.match(stopped.projectId, uuid);
    assert.ok(stopped.duration >= recordedSeconds && stopped.duration < recordedSeconds + 5, `duration ${stopped.duration}`);
    journey.projectId = stopped.projectId;
    journey.duration = stopped.duration;
    return stopped;
  }],
  ['info', async () => {
    const info = await until('the project information', () => call('inspect_project', { action: 'info', projectId: journey.projectId }),
      (answer) => (answer.project?.clips ?? answer.clips ?? []).length > 0);
    journey.info = info;
    return info;
  }],
  ['captions', async () => {
    const jobId = randomUUID().toUpperCase();
    const started = await call('generate_captions', { action: 'start', projectId: journey.projectId, jobId });
    const done = await until('the captions', () => call('generate_captions', { action: 'status', projectId: journey.projectId, jobId }),
      (answer) => ['completed', 'failed', 'cancelled'].includes(answer.state));
    assert.equal(done.state, 'completed', JSON.stringify(done));
    assert.equal(done.captionsEnabled, true, JSON.stringify(done));
    const read = await call('inspect_project', { action: 'captions', projectId: journey.projectId });
    const text = read.captions.map((caption) => caption.text).join(' ');
    const words = spokenWords.split(' ');
    const heard = words.filter((word) => new RegExp(`\\b${word}\\b`, 'i').test(text));
    assert.ok(heard.length > 0, `the captions "${text}" hold none of the spoken words ${words}`);
    return { started, done, total: read.total, text, heard };
  }],
  ['zoom', async () => {
    // One source frame inside the span, before and after the zoom: fixed on the middle of the top-left
    // quarter at level 2, the zoomed frame is that quarter of the unzoomed one, magnified.
    const at = 1.25;
    const before = await preview(journey.projectId, at, 'agent-preview-unzoomed');
    const zoomed = await call('edit_timeline', { action: 'zoom_add', projectId: journey.projectId, at: 0.5, duration: 1.5, level: 2,
      focus: { x: 0.25, y: 0.25 } });
    const info = await call('inspect_project', { action: 'info', projectId: journey.projectId });
    assert.equal(info.project.zoomSpans.length, 1, JSON.stringify(info.project.zoomSpans));
    const after = await preview(journey.projectId, at, 'agent-preview-zoomed');
    assert.deepEqual([after.width, after.height], [before.width, before.height]);
    const seen = greys(after.path);
    const quarter = (x, y) => greys(before.path, `crop=iw/2:ih/2:iw*${x}:ih*${y}`);
    const differences = {
      magnifiedTopLeft: difference(seen, quarter(0, 0)),
      unzoomed: difference(seen, greys(before.path)),
      magnifiedTopRight: difference(seen, quarter(0.5, 0)),
      magnifiedBottomLeft: difference(seen, quarter(0, 0.5)),
      magnifiedCentre: difference(seen, quarter(0.25, 0.25)),
    };
    // JPEG and resampling leave a few grey levels; the wrong pictures differ by far more.
    assert.ok(differences.magnifiedTopLeft < 6, JSON.stringify(differences));
    for (const [name, value] of Object.entries(differences))
      if (name !== 'magnifiedTopLeft') assert.ok(value > 3 * differences.magnifiedTopLeft + 4, `${name}: ${JSON.stringify(differences)}`);
    return { zoomed, zoomSpans: info.project.zoomSpans, differences };
  }],
  ['annotation', async () => {
    // After the zoom's span, so that the whole frame is in view: the text shows in the lower right of
    // the frame and nowhere else changes.
    const at = 2.8;
    const before = await preview(journey.projectId, at, 'agent-preview-unannotated');
    const added = await call('edit_video_annotations', { action: 'add', projectId: journey.projectId, kind: 'text', start: 2.3, end: 3.5,
      at: { x: 0.6, y: 0.7 }, text: 'Agent note', color: '#FFE600', width: 0.08 });
    assert.match(added.annotationId, uuid);
    const info = await call('inspect_project', { action: 'info', projectId: journey.projectId });
    const listed = [...(info.project.annotations ?? []), ...(info.project.videoAnnotations ?? [])];
    const annotation = listed.filter((entry) => entry.id === added.annotationId);
    assert.ok(annotation.length > 0, JSON.stringify(listed));
    assert.ok(JSON.stringify(annotation).includes('"Agent note"'), JSON.stringify(annotation));
    const after = await preview(journey.projectId, at, 'agent-preview-annotated');
    const [was, is] = [greys(before.path), greys(after.path)];
    const changed = { lowerRight: difference(was, is, { x: 0.5, y: 0.5, width: 0.5, height: 0.5 }),
      upperHalf: difference(was, is, { x: 0, y: 0, width: 1, height: 0.5 }) };
    assert.ok(changed.lowerRight > 4 && changed.upperHalf < 1.5, JSON.stringify(changed));
    return { added: added.annotationId, annotation, changed };
  }],
  ['trim', async () => {
    const [clip] = journey.info.project.clips;
    journey.trimmedEnd = clip.sourceEnd - 0.5;
    const trimmed = await call('edit_timeline', { action: 'trim', projectId: journey.projectId, id: clip.id, start: 0.5, end: journey.trimmedEnd });
    const info = await call('inspect_project', { action: 'info', projectId: journey.projectId });
    const [after] = info.project.clips;
    assert.equal(after.sourceStart, 0.5);
    assert.ok(Math.abs(after.sourceEnd - journey.trimmedEnd) < 1e-6, JSON.stringify(after));
    journey.timelineDuration = info.project.timelineDuration;
    assert.ok(Math.abs(journey.timelineDuration - (journey.trimmedEnd - 0.5)) < 1e-6, `timeline ${journey.timelineDuration}`);
    return { trimmed, clips: info.project.clips, timelineDuration: info.project.timelineDuration };
  }],
  ['export', async () => {
    journey.exportPath = join(outputFolder, 'agent-export.mp4');
    journey.jobId = randomUUID().toUpperCase();
    const started = await call('export', { action: 'start', projectId: journey.projectId, jobId: journey.jobId, path: journey.exportPath,
      settings: { format: 'mp4' } });
    const done = await until('the export to finish', () => call('export', { action: 'status', projectId: journey.projectId, jobId: journey.jobId }),
      (answer) => answer.state !== 'exporting');
    assert.equal(done.state, 'done', JSON.stringify(done));
    assert.ok(statSync(journey.exportPath).size > 0);
    return { started, done };
  }],
  ['ffprobe', async () => {
    const probed = probe(journey.exportPath);
    const video = probed.streams.find((stream) => stream.codec_type === 'video');
    assert.ok(video, JSON.stringify(probed.streams));
    assert.equal(video.width, 1280);
    assert.equal(video.height, 800);
    const seconds = Number(probed.format.duration);
    assert.ok(Math.abs(seconds - journey.timelineDuration) < 0.2, `the file lasts ${seconds} s, the timeline ${journey.timelineDuration} s`);
    return { format: probed.format.format_name, seconds, width: video.width, height: video.height, codec: video.codec_name,
      streams: probed.streams.map((stream) => stream.codec_type) };
  }],
  ['close-recording', async () => {
    const closed = await call('close_project', { projectId: journey.projectId });
    const status = await until('the recording closed', () => call('status'), (answer) => !answer.openProjectIds.includes(journey.projectId));
    return { closed, status };
  }],
  ['screenshot', async () => {
    const shot = await call('capture', { action: 'screenshot', target: { kind: 'display', id: journey.display.id } });
    assert.match(shot.projectId, uuid);
    assert.notEqual(shot.projectId, journey.projectId);
    assert.equal(shot.project.mediaKind, 'screenshot');
    assert.equal(shot.project.export.widthPx, 1280);
    assert.equal(shot.project.export.heightPx, 800);
    journey.screenshotId = shot.projectId;
    return shot;
  }],
  ['screenshot-export', async () => {
    const path = join(outputFolder, 'agent-screenshot.png');
    const jobId = randomUUID().toUpperCase();
    await call('export', { action: 'start', projectId: journey.screenshotId, jobId, path, settings: { format: 'png' } });
    const done = await until('the picture export', () => call('export', { action: 'status', projectId: journey.screenshotId, jobId }),
      (answer) => answer.state !== 'exporting');
    assert.equal(done.state, 'done', JSON.stringify(done));
    // The PNG header's size: the display's.
    const header = readFileSync(path).subarray(16, 24);
    assert.deepEqual([header.readUInt32BE(0), header.readUInt32BE(4)], [1280, 800]);
    return done;
  }],
  ['text', async () => {
    const recognised = await call('inspect_project', { action: 'text', projectId: journey.screenshotId });
    assert.match(recognised.text, /Kestrovane journey/i);
    assert.ok(recognised.lines.length >= 1);
    return recognised;
  }],
  ['call-status', async () => {
    // The command-line tool as the agent runs it through its shell: one call, answered on standard
    // output as one line of the tool's result.
    const output = execFileSync('/bin/sh', ['-c', '"$0" call status', tool], { encoding: 'utf8', env: { ...process.env } });
    assert.ok(output.endsWith('\n') && output.indexOf('\n') === output.length - 1, JSON.stringify(output));
    const status = JSON.parse(output);
    assert.equal(status.ok, true, output);
    assert.equal(status.recording, false, output);
    assert.deepEqual(status.openProjectIds, [journey.screenshotId], output);
    return status;
  }],
  ['burst', async () => {
    // 500 calls as fast as the server lets them through: at most the bridge's 8 in flight, and waves
    // started no closer than 40 ms, under the limit of 256 messages a second. Every one answers, and
    // the server is the same process afterwards.
    const { pid } = journey.transport;
    const total = 500;
    const perWave = 8;
    let answered = 0;
    while (answered < total) {
      const started = Date.now();
      const wave = Math.min(perWave, total - answered);
      const replies = await Promise.all(Array.from({ length: wave }, () => call('status')));
      answered += replies.filter((reply) => reply.recording === false).length;
      await delay(Math.max(0, 40 - (Date.now() - started)));
    }
    assert.equal(answered, total);
    const after = await call('status');
    assert.equal(after.recording, false);
    // Throws when the server process has gone.
    process.kill(pid, 0);
    return { answered, pid };
  }],
  ['close', async () => {
    const closed = await call('close_project', { projectId: journey.screenshotId });
    const status = await until('no open projects', () => call('status'), (answer) => answer.openProjectIds.length === 0);
    assert.equal(status.editorOpen, false);
    assert.equal(status.recording, false);
    return { closed, status };
  }],
];

async function main() {
  await tell({ pid: process.pid });
  for (const [step, run] of steps) {
    try {
      const detail = await run();
      await tell({ step, ok: true, detail });
    } catch (error) {
      await tell({ step, ok: false, error: String(error?.stack ?? error) });
      break;
    }
  }
  await client.close().catch(() => {});
  await tell({ end: true });
  report.end();
}

main().then(() => process.exit(0), () => process.exit(1));
