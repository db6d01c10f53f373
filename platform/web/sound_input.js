// The page side of the browser's sound input (bundled into voltwise.js ahead of the program). The
// program asks for it (request) when a bench source is the sound input; the browser only grants
// a microphone after a gesture, so the request waits for the user's first key or tap. The
// stream, with echo cancellation, noise suppression and automatic gain off, goes through an
// audio worklet (audio_worklet.js, named by the page in <meta name="voltwise-audio-worklet">)
// that posts the first channel in blocks with the audio clock's frame of each block's last
// sample; the program takes them from the queue (take), with how long ago the last one taken was
// captured by the audio clock (mapped to the page's clock through getOutputTimestamp), so the
// samples keep the source's time whatever the page's thread was doing when they came. A
// refusal, or no input at all, puts one sentence on the status line; the bench reads silence.
Module.voltwiseAudio = (function () {
  'use strict';
  // Samples kept for the program at most: older ones are dropped (the program was put aside, in
  // a hidden tab say), and the program is told (a gap).
  const kQueueSeconds = 1.0;

  const state = {
    name: '', asked: false, rate: 0, queue: [], queued: 0, failure: '', context: null,
    received: 0, taken: 0, dropped: 0, droppedUntold: 0, since: 0, lastFrame: -1,
  };

  function say(text) {
    state.failure = text;
    if (Module.voltwise && Module.voltwise.showStatus) Module.voltwise.showStatus(text);
  }

  function sentence(e) {
    const name = e && e.name;
    if (name === 'NotAllowedError' || name === 'SecurityError')
      return 'The sound input was refused, so the bench reads silence: allow the microphone for this site and load the page again.';
    if (name === 'NotFoundError' || name === 'OverconstrainedError')
      return state.name
        ? `There is no sound input called "${state.name}", so the bench reads silence.`
        : 'There is no sound input, so the bench reads silence: connect a microphone and load the page again.';
    return `The sound input could not be opened (${String(e && e.message || e)}), so the bench reads silence.`;
  }

  function workletUrl() {
    const meta = document.querySelector('meta[name="voltwise-audio-worklet"]');
    return meta ? meta.getAttribute('content') : 'audio_worklet.js';
  }

  const kConstraints = { echoCancellation: false, noiseSuppression: false, autoGainControl: false };

  async function open() {
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia)
      throw Object.assign(new Error('this browser gives no sound input here (it needs https)'), { name: 'NoInput' });
    let stream = await navigator.mediaDevices.getUserMedia({ audio: kConstraints });
    if (state.name) {
      // Names are known only once the browser has granted an input.
      const devices = await navigator.mediaDevices.enumerateDevices();
      const device = devices.find((d) => d.kind === 'audioinput' && d.label === state.name);
      stream.getTracks().forEach((t) => t.stop());
      if (!device) throw Object.assign(new Error('no such input'), { name: 'NotFoundError' });
      stream = await navigator.mediaDevices.getUserMedia({
        audio: Object.assign({ deviceId: { exact: device.deviceId } }, kConstraints),
      });
    }
    const context = new AudioContext();
    await context.audioWorklet.addModule(workletUrl());
    const source = context.createMediaStreamSource(stream);
    const node = new AudioWorkletNode(context, 'voltwise-capture');
    node.port.onmessage = (e) => {
      const { samples, frame } = e.data;
      state.queue.push({ samples, frame });
      state.queued += samples.length;
      state.received += samples.length;
      const limit = kQueueSeconds * context.sampleRate;
      while (state.queued - state.queue[0].samples.length > limit) {
        const old = state.queue.shift().samples.length;
        state.queued -= old;
        state.dropped += old;
        state.droppedUntold += old;
      }
    };
    source.connect(node);
    node.connect(context.destination);  // the worklet writes silence; it only listens
    await context.resume();
    state.context = context;
    state.rate = context.sampleRate;
    state.since = performance.now();
  }

  function onGesture() {
    window.removeEventListener('keydown', onGesture, true);
    window.removeEventListener('pointerdown', onGesture, true);
    open().catch((e) => {
      console.warn('Voltwise: no sound input:', e);
      say(sentence(e));
    });
  }

  return {
    request(name) {
      if (state.asked) return;
      state.asked = true;
      state.name = name;
      window.addEventListener('keydown', onGesture, true);
      window.addEventListener('pointerdown', onGesture, true);
    },
    // Samples a second once the input runs, else 0.
    rate() { return state.rate; },
    // Copies up to max queued samples to the program's memory at `into`; gives how many. Then
    // lastAge() is how many seconds ago the last of them was captured, and dropped() how many
    // samples were dropped before them since the take before.
    take(into, max) {
      let n = 0, lastFrame = -1;
      const heap = HEAPF32;
      while (n < max && state.queue.length > 0) {
        const block = state.queue[0];
        const count = Math.min(block.samples.length, max - n);
        heap.set(count === block.samples.length ? block.samples : block.samples.subarray(0, count),
          (into >> 2) + n);
        n += count;
        lastFrame = block.frame - (block.samples.length - count);
        if (count === block.samples.length) state.queue.shift();
        else state.queue[0] = { samples: block.samples.subarray(count), frame: block.frame };
        state.queued -= count;
      }
      state.taken += n;
      let age = 0;
      if (n > 0 && state.context && state.context.getOutputTimestamp) {
        const ts = state.context.getOutputTimestamp();
        if (ts.performanceTime > 0) {
          const captured = ts.performanceTime + (lastFrame / state.rate - ts.contextTime) * 1000;
          age = Math.max(0, (performance.now() - captured) / 1000);
        }
      }
      state.lastAge = age;
      state.droppedTold = state.droppedUntold;
      state.droppedUntold = 0;
      return n;
    },
    lastAge() { return state.lastAge || 0; },
    dropped() { return state.droppedTold || 0; },
    // For tests: where the input stands.
    status() {
      return {
        asked: state.asked, rate: state.rate, queued: state.queued, failure: state.failure,
        received: state.received, taken: state.taken, dropped: state.dropped,
        seconds: state.since ? (performance.now() - state.since) / 1000 : 0,
      };
    },
  };
})();
