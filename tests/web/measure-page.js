// Drives headless Chromium through its DevTools protocol (node
// --experimental-websocket): opens each page and reports the time from
// navigation to the player's first frame, the frames per second over the
// next seconds, in real time, and the page's main-thread time per frame
// (DevTools' TaskDuration: the player's steps and drawing, WebGL's calls;
// not the GPU process's rasterising).
//   node --experimental-websocket measure-page.js PORT SECONDS PAGE.html...
'use strict';
const {connect} = require('./devtools');
const [port, seconds, ...pages] = process.argv.slice(2);

(async () => {
  const {socket, send, evaluate} = await connect(port, 100);
  await send('Performance.enable', {});
  const taskSeconds = async () =>
    (await send('Performance.getMetrics', {})).result.metrics.find((m) => m.name === 'TaskDuration').value;
  for (const page of pages) {
    await send('Page.navigate', {url: 'file://' + page});
    // Until the page (not the one before it) has loaded.
    for (let i = 0; i < 600; ++i) {
      const at = await evaluate('location.href + " " + document.readyState');
      if (at === 'file://' + page + ' complete') break;
      await new Promise((r) => setTimeout(r, 50));
    }
    const first = await evaluate(`new Promise((done) => {
      const poll = () => {
        const n = window.Module && Module._zelmora_frames ? Module._zelmora_frames() : 0;
        if (n === 0) setTimeout(poll, 1); else done(performance.now());
      };
      poll();
    })`);
    const task0 = await taskSeconds(), frames0 = await evaluate('Module._zelmora_frames()');
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const task1 = await taskSeconds(), frames1 = await evaluate('Module._zelmora_frames()');
    const frames = frames1 - frames0;
    console.log(`${page.replace(/.*\//, '')}: first frame ${first.toFixed(0)} ms after navigation, ` +
                `${(frames / seconds).toFixed(1)} frames per second, ` +
                `${((1000 * (task1 - task0)) / Math.max(frames, 1)).toFixed(2)} ms of the page's main thread per frame`);
  }
  socket.close();
  process.exit(0);
})().catch((e) => { console.error('measure-page: ' + e.message); process.exit(1); });
