// The page's pause and restart buttons, through Chromium's DevTools protocol
// (node --experimental-websocket): a playing page changes from frame to
// frame, paused it draws the same picture frame after frame, played again it
// moves on; restarted after a few seconds it shows the system's start again
// (as START.png, the page's #steps=0, by compare-frames.js) where before it
// did not. Waits count the player's frames (each wait bounded to 60 s).
//   node --experimental-websocket page-controls.js PORT PAGE.html START.png
// Prints one PASS or FAIL line per check; exits 1 when one failed.
'use strict';
const {connect} = require('./devtools');
const [port, page, start] = process.argv.slice(2);
const fs = require('fs');
const path = require('path');
const {spawnSync} = require('child_process');
// Whether the picture (base64 PNG) looks as the start does.
const looksAsStart = (png) => {
  const file = path.join(path.dirname(start), 'controls-shot.png');
  fs.writeFileSync(file, Buffer.from(png, 'base64'));
  return spawnSync('node', [path.join(__dirname, 'compare-frames.js'), start, file]).status === 0;
};

(async () => {
  const {socket, send, evaluate} = await connect(port, 300);
  const picture = async () => (await send('Page.captureScreenshot', {format: 'png'})).result.data;
  // Until the player has drawn `more` frames more than now.
  const frames = async (more) => {
    const ok = await evaluate(`new Promise((done) => {
      const has = () => window.Module && Module._zelmora_frames ? Module._zelmora_frames() : 0;
      const until = has() + ${more}, start = performance.now();
      const poll = () => { if (has() >= until) done(true); else if (performance.now() - start > 60000) done(false);
                           else setTimeout(poll, 5); };
      poll();
    })`);
    if (!ok) throw new Error('the player drew no frames for 60 s');
  };
  let failed = 0;
  const check = (what, ok) => { console.log(`${ok ? 'PASS' : 'FAIL'} ${what}`); if (!ok) ++failed; };

  // The start's size, whatever the browser's window.
  const png = fs.readFileSync(start);
  await send('Emulation.setDeviceMetricsOverride',
             {width: png.readUInt32BE(16), height: png.readUInt32BE(20), deviceScaleFactor: 1, mobile: false});
  await send('Page.navigate', {url: 'file://' + page});
  await frames(1);
  const a = await picture();
  await frames(30);
  check('the playing page moves from frame to frame', (await picture()) !== a);
  await evaluate("document.getElementById('pause').click()");
  await frames(3);
  const c = await picture();
  await frames(30);
  check('paused, the page draws the same picture', (await picture()) === c);
  check('the pause button then offers to play', (await evaluate("document.getElementById('pause').textContent")) === 'Play');
  await evaluate("document.getElementById('pause').click()");
  await frames(30);
  check('played again, the page moves on', (await picture()) !== c);
  await frames(200);
  check('after a few seconds the page no longer shows the start', !looksAsStart(await picture()));
  await evaluate("document.getElementById('restart').click()");
  await evaluate("document.getElementById('pause').click()");
  await frames(2);
  check('restarted, the page shows the start again', looksAsStart(await picture()));
  socket.close();
  process.exit(failed ? 1 : 0);
})().catch((e) => { console.log('FAIL the page controls: ' + e.message); process.exit(1); });
