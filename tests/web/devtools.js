// A small client of Chromium's DevTools protocol for the page scripts (node
// --experimental-websocket): the first page target on the port, and calls
// on it that resolve to the protocol's replies.
'use strict';

// The page target's WebSocket address, trying every 100 ms up to `tries`
// times while Chromium comes up.
async function target(port, tries) {
  for (let i = 0; i < tries; ++i) {
    try {
      const list = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
      const page = list.find((t) => t.type === 'page');
      if (page) return page.webSocketDebuggerUrl;
    } catch (e) { /* not up yet */ }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('no Chromium on port ' + port);
}

// Connected to the page: send(method, params) resolves to the reply,
// evaluate(expression) to the expression's value (awaited when a promise).
async function connect(port, tries) {
  const socket = new WebSocket(await target(port, tries));
  await new Promise((r) => socket.addEventListener('open', r));
  let id = 0;
  const waiting = new Map();
  socket.addEventListener('message', (m) => {
    const reply = JSON.parse(m.data);
    if (waiting.has(reply.id)) { waiting.get(reply.id)(reply); waiting.delete(reply.id); }
  });
  const send = (method, params) => new Promise((r) => { waiting.set(++id, r); socket.send(JSON.stringify({id, method, params})); });
  const evaluate = async (expression) => {
    const reply = await send('Runtime.evaluate', {expression, awaitPromise: true, returnByValue: true});
    return reply.result && reply.result.result ? reply.result.result.value : undefined;
  };
  return {socket, send, evaluate};
}

module.exports = {connect};
