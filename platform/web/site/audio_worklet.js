// The audio worklet of the browser's sound input (see sound_input.js): posts the first channel
// of its input to the page in blocks of about 5 ms, each with the audio clock's frame of its last
// sample, counted here on the audio thread (the page's own thread is put aside between frames,
// and its timers are clamped). Its output stays silent.
class VoltwiseCapture extends AudioWorkletProcessor {
  constructor() {
    super();
    this.block = new Float32Array(256);
    this.used = 0;
  }

  process(inputs) {
    const channel = inputs[0] && inputs[0][0];
    if (channel) {
      let at = 0;
      while (at < channel.length) {
        const count = Math.min(channel.length - at, this.block.length - this.used);
        this.block.set(channel.subarray(at, at + count), this.used);
        this.used += count;
        at += count;
        if (this.used === this.block.length) {
          this.port.postMessage({ samples: this.block, frame: currentFrame + at - 1 }, [this.block.buffer]);
          this.block = new Float32Array(256);
          this.used = 0;
        }
      }
    }
    return true;
  }
}

registerProcessor('voltwise-capture', VoltwiseCapture);
