// A simulated Arduino Uno running the real StandardFirmata firmware (avr8js) in a worker of the
// page, in step with the wall clock, for the Web Serial test (web_serial.mjs). Messages in:
//   {op:'start', avr8js: URL of avr8js's index.js, hex: the firmware's Intel hex text}
//   {op:'rx', bytes: [...]}   bytes from the program to the board's serial port
//   {op:'outputs', id}        answered with {id, data, history} once the board has taken
//                             everything sent to it: D2-D9 as the data byte (bit n is D(n+2)) and
//                             each change of it as [epoch ms, byte]
//   {op:'square', pin, hz}    a square wave on an input pin, on the wall clock
//   {op:'stats', id}          answered with {id, missed}: the square wave's levels that went by
//                             while the board was not running
// Messages out: {op:'ready'} once the firmware runs, {op:'tx', bytes} what the board sends.
const kHz = 16e6;
let avr = null;

function loadHex(text, into) {
  let base = 0;
  for (const line of text.split(/\r?\n/)) {
    if (!line.startsWith(':')) continue;
    const bytes = [];
    for (let i = 1; i + 1 < line.length; i += 2) bytes.push(parseInt(line.slice(i, i + 2), 16));
    const [count, hi, lo, type] = bytes;
    const addr = (hi << 8) | lo;
    if (type === 0) bytes.slice(4, 4 + count).forEach((b, i) => { into[base + addr + i] = b; });
    else if (type === 2) base = ((bytes[4] << 8) | bytes[5]) << 4;
    else if (type === 4) base = ((bytes[4] << 8) | bytes[5]) << 16;
  }
}

let cpu, usart, portB, portC, portD;
let lostSeconds = 0;  // wall time the board did not run
const rx = [];
let lastRx = 0;
let txBuffer = [];
let announced = false;
const history = [];
let lastByte = -1;
const start = performance.now();
const wallSeconds = () => (performance.now() - start) / 1000;

function pinOf(name) {
  const n = Number(name.slice(1));
  if (name[0] === 'A') return [portC, n];
  return n < 8 ? [portD, n] : [portB, n - 8];
}
function dataByte() {
  let v = 0;
  for (let n = 0; n < 8; ++n) {
    const [port, bit] = pinOf('D' + (n + 2));
    if (port.pinState(bit) === avr.PinState.High) v |= 1 << n;
  }
  return v;
}
// A square wave on an input pin, on the wall clock so that its frequency holds when the board
// falls behind: its edges come at the board's cycles for their wall times, and the levels that
// went by while the board was not running (a busy machine) are counted, as tests/firmata/board.mjs
// counts them: the board never had them to see.
let square = null;  // {pin, hz, last}
let missedLevels = 0;
const wallOfBoard = () => cpu.cycles / kHz + lostSeconds;
function nextEdge() {
  const wave = square;
  const k = Math.floor(wallOfBoard() * wave.hz * 2) + 1;
  const at = Math.ceil((k / (2 * wave.hz) - lostSeconds) * kHz);
  cpu.addClockEvent(() => {
    if (square !== wave) return;
    const now = Math.floor(wallOfBoard() * wave.hz * 2);
    if (wave.last !== undefined && now - wave.last > 1) missedLevels += now - wave.last - 1;
    wave.last = now;
    const [port, bit] = pinOf(wave.pin);
    port.setPin(bit, now % 2 === 0);
    nextEdge();
  }, Math.max(1, at - cpu.cycles));
}
// Open inputs read high once the firmware turns their pull-ups on.
function updateInputs() {
  for (const name of ['D10', 'D11', 'D12', 'A1', 'A2']) {
    if (square && square.pin === name) continue;
    const [port, bit] = pinOf(name);
    port.setPin(bit, port.pinState(bit) === avr.PinState.InputPullUp);
  }
}
function noteOutputs() {
  const v = dataByte();
  if (v !== lastByte) {
    history.push([performance.timeOrigin + performance.now(), v]);
    lastByte = v;
  }
  updateInputs();
}

function feed() { if (rx.length && !usart.rxBusy) usart.writeByte(rx.shift()); }
let feedPending = false;
function feedSoon() {
  if (feedPending) return;
  feedPending = true;
  cpu.addClockEvent(() => { feedPending = false; feed(); }, 1);
}

function run() {
  const behind = wallSeconds() - lostSeconds - cpu.cycles / kHz;
  if (behind > 0.01) lostSeconds += behind - 0.001;
  // Up to 20 ms a slice: the worker's timers come a few milliseconds apart at best.
  const target = Math.min((wallSeconds() - lostSeconds) * kHz, cpu.cycles + kHz * 0.02);
  while (cpu.cycles < target) {
    avr.avrInstruction(cpu);
    cpu.tick();
  }
  if (txBuffer.length) {
    postMessage({ op: 'tx', bytes: txBuffer });
    txBuffer = [];
    if (!announced) {
      announced = true;
      postMessage({ op: 'ready' });
    }
  }
  feed();
  setTimeout(run, 1);
}

onmessage = async (e) => {
  const m = e.data;
  if (m.op === 'start') {
    avr = await import(m.avr8js);
    const flash = new Uint8Array(0x8000);
    loadHex(m.hex, flash);
    cpu = new avr.CPU(new Uint16Array(flash.buffer));
    new avr.AVRTimer(cpu, avr.timer0Config);
    new avr.AVRTimer(cpu, avr.timer1Config);
    new avr.AVRTimer(cpu, avr.timer2Config);
    usart = new avr.AVRUSART(cpu, avr.usart0Config, kHz);
    portB = new avr.AVRIOPort(cpu, avr.portBConfig);
    portC = new avr.AVRIOPort(cpu, avr.portCConfig);
    portD = new avr.AVRIOPort(cpu, avr.portDConfig);
    new avr.AVRADC(cpu, avr.adcConfig);
    portB.addListener(noteOutputs);
    portD.addListener(noteOutputs);
    portC.addListener(updateInputs);
    usart.onRxComplete = () => feedSoon();
    usart.onByteTransmit = (b) => txBuffer.push(b);
    updateInputs();
    run();
  } else if (m.op === 'square') {
    square = { pin: m.pin, hz: m.hz };
    nextEdge();
  } else if (m.op === 'rx') {
    for (const b of m.bytes) rx.push(b);
    lastRx = wallSeconds();
    feed();
  } else if (m.op === 'stats') {
    postMessage({ op: 'stats', id: m.id, missed: missedLevels });
  } else if (m.op === 'outputs') {
    const settled = () => !rx.length && !usart.rxBusy && wallSeconds() - lastRx > 0.15;
    const reply = () => {
      if (!settled()) { setTimeout(reply, 10); return; }
      postMessage({ op: 'outputs', id: m.id, data: dataByte(), history: [...history] });
    };
    reply();
  }
};
