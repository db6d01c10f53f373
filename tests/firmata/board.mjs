// A simulated Arduino Uno running the real StandardFirmata firmware (avr8js), its serial port on
// a pseudo-terminal (socat), its pins driven and read over stdin/stdout, one JSON object a line.
//
//   node board.mjs --hex StandardFirmata.cpp.hex --link DIR/ttyACM0
//
// Commands: {"op":"square","pin":"D10","hz":100}  {"op":"level","pin":"A1","high":false}
//           {"op":"open","pin":"D10"}  {"op":"volts","channel":0,"v":2.5}
//           {"op":"outputs"}  {"op":"stats"} (board and wall seconds, bytes each way, square-wave
//           levels the board missed while it was not running)  {"op":"quit"}
// Answers:  {"ready":true} once the link exists and the firmware runs; one object for each
//           outputs or stats command, with the command's "id" first when it has one (an answer
//           may come late on a busy machine: the id tells it from the next one).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import readline from 'node:readline';
import {
  CPU, avrInstruction, AVRTimer, timer0Config, timer1Config, timer2Config, AVRUSART,
  usart0Config, AVRIOPort, portBConfig, portCConfig, portDConfig, PinState, AVRADC, adcConfig,
} from 'avr8js';

const kHz = 16e6;
const start = process.hrtime.bigint();
const args = Object.fromEntries(
  process.argv.slice(2).reduce((acc, a, i, all) => (i % 2 ? acc : [...acc, [a.replace(/^--/, ''), all[i + 1]]]), []));

function loadHex(text, into) {
  let base = 0;
  for (const line of text.split(/\r?\n/)) {
    if (!line.startsWith(':')) continue;
    const bytes = Buffer.from(line.slice(1), 'hex');
    const [count, hi, lo, type] = bytes;
    const addr = (hi << 8) | lo;
    if (type === 0) bytes.subarray(4, 4 + count).forEach((b, i) => { into[base + addr + i] = b; });
    else if (type === 2) base = ((bytes[4] << 8) | bytes[5]) << 4;
    else if (type === 4) base = ((bytes[4] << 8) | bytes[5]) << 16;
  }
}

const flash = new Uint8Array(0x8000);
loadHex(fs.readFileSync(args.hex, 'utf8'), flash);
const cpu = new CPU(new Uint16Array(flash.buffer));
new AVRTimer(cpu, timer0Config);
new AVRTimer(cpu, timer1Config);
new AVRTimer(cpu, timer2Config);
const usart = new AVRUSART(cpu, usart0Config, kHz);
const portB = new AVRIOPort(cpu, portBConfig);
const portC = new AVRIOPort(cpu, portCConfig);
const portD = new AVRIOPort(cpu, portDConfig);
const adc = new AVRADC(cpu, adcConfig);

// Pin names to (port, bit): D0-D7 on port D, D8-D13 on port B, A0-A5 on port C.
function pinOf(name) {
  const n = Number(name.slice(1));
  if (name[0] === 'A') return [portC, n];
  return n < 8 ? [portD, n] : [portB, n - 8];
}

// Inputs: driven by the test (a level, or a square wave on the wall clock so that its frequency
// holds even when the board falls behind), or open (the pull-up decides: high if the firmware
// turned it on, floating low otherwise).
const drive = new Map();  // name -> {kind:'level', high} | {kind:'square', hz}
function boardSeconds() { return cpu.cycles / kHz; }
// Levels of a square wave that went by while the board was not running (a busy machine) are
// counted: the board never had them to see.
let missedLevels = 0;
function inputLevel(name, d) {
  if (d.kind === 'level') return d.high;
  const k = Math.floor(wallSeconds() * d.hz * 2);
  if (d.last !== undefined && k - d.last > 1) missedLevels += k - d.last - 1;
  d.last = k;
  return k % 2 === 0;
}
function updateInputs() {
  for (const name of ['D10', 'D11', 'D12', 'A1', 'A2']) {
    const [port, bit] = pinOf(name);
    const d = drive.get(name);
    const high = d ? inputLevel(name, d) : port.pinState(bit) === PinState.InputPullUp;
    port.setPin(bit, high);
  }
}
// Outputs D2-D9 as the data byte (bit n is D(n+2)), each change recorded with its board time.
function dataByte() {
  let v = 0;
  for (let n = 0; n < 8; ++n) {
    const [port, bit] = pinOf('D' + (n + 2));
    if (port.pinState(bit) === PinState.High) v |= 1 << n;
  }
  return v;
}
const history = [];
let lastByte = -1;
function noteOutputs() {
  const v = dataByte();
  if (v !== lastByte) {
    history.push([Math.round(boardSeconds() * 1e6), v]);
    lastByte = v;
  }
  updateInputs();
}
portB.addListener(noteOutputs);
portD.addListener(noteOutputs);
portC.addListener(updateInputs);

// The serial link.
const socat = spawn('socat', [`PTY,link=${args.link},rawer`, 'STDIO'],
                    { stdio: ['pipe', 'pipe', 'inherit'] });
let linkOpen = true;
socat.on('exit', () => { linkOpen = false; });
socat.stdin.on('error', () => { linkOpen = false; });
const rx = [];
let rxBytes = 0, txBytes = 0;
let lastRx = 0;
socat.stdout.on('data', (chunk) => {
  for (const b of chunk) rx.push(b);
  rxBytes += chunk.length;
  lastRx = wallSeconds();
  feed();
});
function feed() { if (rx.length && !usart.rxBusy) usart.writeByte(rx.shift()); }
usart.onRxComplete = () => feedSoon();
let feedPending = false;
function feedSoon() { if (!feedPending) { feedPending = true; cpu.addClockEvent(() => { feedPending = false; feed(); }, 1); } }
let txBuffer = [];
usart.onByteTransmit = (b) => { txBuffer.push(b); txBytes++; };
function flushTx() {
  if (!txBuffer.length) return;
  if (linkOpen) socat.stdin.write(Buffer.from(txBuffer));
  txBuffer = [];
}

// Runs the board in step with the wall clock.
function wallSeconds() { return Number(process.hrtime.bigint() - start) / 1e9; }
let running = true;
// A board that fell behind (a busy machine) drops the time it lost rather than racing to make it
// up, so that its signals never run fast against the wall clock.
let lostSeconds = 0;
function run() {
  if (!running) return;
  const behind = wallSeconds() - lostSeconds - boardSeconds();
  if (behind > 0.01) lostSeconds += behind - 0.001;
  // Slices of a quarter of a millisecond, the square waves' levels set between them.
  const target = Math.min((wallSeconds() - lostSeconds) * kHz, cpu.cycles + kHz * 0.00025);
  if (drive.size) updateInputs();
  while (cpu.cycles < target) {
    avrInstruction(cpu);
    cpu.tick();
  }
  flushTx();
  feed();
  setImmediate(run);
}
updateInputs();
run();

function answer(obj) { process.stdout.write(JSON.stringify(obj) + '\n'); }
// Ready once the link exists and the firmware has started (it announces itself on the serial
// port when it has): a real board restarts when its port is opened, this one is started already.
const waitLink = setInterval(() => {
  if (fs.existsSync(args.link) && txBytes > 0) { clearInterval(waitLink); answer({ ready: true }); }
}, 10);

readline.createInterface({ input: process.stdin }).on('line', (line) => {
  const c = JSON.parse(line);
  switch (c.op) {
    case 'square': drive.set(c.pin, { kind: 'square', hz: c.hz }); break;
    case 'level': drive.set(c.pin, { kind: 'level', high: c.high }); break;
    case 'open': drive.delete(c.pin); break;
    case 'volts': adc.channelValues[c.channel] = c.v; break;
    case 'outputs': {
      // Answered once everything sent to the board has reached it.
      const settled = () => !rx.length && !usart.rxBusy && wallSeconds() - lastRx > 0.15;
      const reply = () => {
        if (!settled()) { setTimeout(reply, 10); return; }
        const pullups = {};
      for (const name of ['D10', 'D11', 'D12', 'A1', 'A2']) {
        const [port, bit] = pinOf(name);
        pullups[name] = port.pinState(bit) === PinState.InputPullUp;
      }
        answer({ id: c.id, data: dataByte(), history, pullups });
      };
      reply();
      break;
    }
    case 'stats': answer({ id: c.id, board_s: boardSeconds(), wall_s: wallSeconds(), rx: rxBytes, tx: txBytes, missed: missedLevels }); break;
    case 'quit': running = false; socat.kill(); process.exit(0);
  }
  updateInputs();
});
process.stdin.on('end', () => { running = false; socat.kill(); process.exit(0); });
