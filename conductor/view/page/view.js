// The live view: draws what conductor says on its WebSocket. It only listens; nothing it could
// send would be heeded.
"use strict";

const SVG = "http://www.w3.org/2000/svg";
// Beats of the piano roll behind the present and ahead of it.
const ROLL_BEHIND = 4;
const ROLL_AHEAD = 8;
// How long a strike stays marked on the antenna, in milliseconds.
const STRIKE_SHOWN = 4000;

const take = {
  piece: null,
  beats: [],
  strikes: [],
  sticks: { x: [0, 0], y: [0, 0], z: [0, 0], down: [false, false] },
  state: "stopped",
  loudness: { dynamics: "written", value: 64 },
  rig: { link: false, linkPeers: 0, linkBpm: 0, clock: false, transport: false },
  // When the last beat came, on this page's clock, and on the conductor's.
  lastBeatSeen: 0,
  lastBeatAt: 0,
};

function $(id) { return document.getElementById(id); }

function bpmOf(ms) { return ms > 0 ? 60000 / ms : null; }

function apply(message) {
  switch (message.type) {
    case "snapshot":
      take.piece = message.piece;
      take.beats = message.beats;
      // Strikes from before the page came are shown as already fading.
      take.strikes = message.strikes.map((strike) =>
        Object.assign(strike, { seen: performance.now() - STRIKE_SHOWN / 2 }));
      take.sticks = message.sticks;
      take.state = message.state;
      take.loudness = message.loudness;
      take.rig = message.rig;
      take.lastBeatSeen = performance.now();
      drawAll();
      break;
    case "piece":
      take.piece = message.piece;
      take.beats = [];
      take.strikes = [];
      drawAll();
      break;
    case "beat":
      take.beats.push(message.beat);
      take.lastBeatSeen = performance.now();
      flash(message.beat);
      drawPlace();
      drawTempo();
      break;
    case "strike":
      message.strike.seen = performance.now();
      take.strikes.push(message.strike);
      if (take.strikes.length > 24) take.strikes.shift();
      break;
    case "sticks":
      take.sticks = message.sticks;
      break;
    case "state":
      take.state = message.state;
      drawState();
      break;
    case "loudness":
      take.loudness = message.loudness;
      drawLoudness();
      break;
    case "rig":
      take.rig = message.rig;
      drawRig();
      break;
    default:
      break;
  }
}

function drawAll() {
  $("piece").textContent = take.piece ? take.piece.name : "no piece yet";
  drawPlace();
  drawState();
  drawTempo();
  drawLoudness();
  drawRig();
}

function lastBeat() { return take.beats.length ? take.beats[take.beats.length - 1] : null; }

function drawPlace() {
  const beat = lastBeat();
  $("bar").textContent = beat ? beat.bar : "–";
  $("beat").textContent = beat ? beat.beat : "–";
  const bpm = beat ? bpmOf(beat.msPerBeat) : null;
  $("bpm").textContent = bpm ? Math.round(bpm) : "–";
}

function flash(beat) {
  const element = $("flash");
  const how = beat.struck ? "struck" : beat.predicted ? "predicted" : "clock";
  element.className = how;
  element.dataset.beats = String(take.beats.length);
  // Fades back at once: the next frame lets the transition run.
  requestAnimationFrame(() => requestAnimationFrame(() => { element.className = "idle"; }));
}

const STATE_WORDS = {
  playing: "playing",
  waiting: "waiting for a strike",
  holding: "holding: fermata",
  clock: "by the clock",
  stopped: "stopped",
};

function drawState() {
  const element = $("state");
  element.dataset.state = take.state;
  element.textContent = STATE_WORDS[take.state] || take.state;
}

function drawLoudness() {
  $("dynamics").textContent = take.loudness.dynamics;
  $("loudness-bar").style.width = `${Math.min(100, (take.loudness.value / 127) * 100)}%`;
}

function drawRig() {
  const rig = take.rig;
  const parts = [];
  if (rig.link) {
    parts.push(`<span class="on">Link</span> ${rig.linkPeers} peer${rig.linkPeers === 1 ? "" : "s"}` +
               `, ${Math.round(rig.linkBpm)} bpm`);
  }
  if (rig.clock) parts.push('<span class="on">MIDI clock</span>');
  if (rig.transport) parts.push('<span class="on">JACK transport</span>');
  $("rig").innerHTML = parts.map((part) => `<span>${part}</span>`).join("");
}

function svgElement(name, attributes) {
  const element = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  return element;
}

// The tempo led in this take, beat by beat, over the written tempo, as tempoplot draws them.
function drawTempo() {
  const svg = $("tempo");
  svg.replaceChildren();
  const written = take.piece ? take.piece.writtenMsPerBeat : [];
  const led = take.beats.filter((beat) => beat.msPerBeat > 0);
  const last = take.beats.length ? lastBeat().fileBeat : 0;
  const span = Math.max(16, last + 8);
  const first = Math.max(0, span - 64);
  const inView = (beat) => beat >= first && beat <= span;
  // The scale is the tempo led; a written tempo far beyond it is drawn along the edge it passes.
  const ledValues = led.map((beat) => bpmOf(beat.msPerBeat));
  const writtenValues = [];
  written.forEach((ms, beat) => { if (ms > 0 && inView(beat)) writtenValues.push(bpmOf(ms)); });
  const near = ledValues.length
    ? writtenValues.filter((bpm) => bpm >= Math.min(...ledValues) / 2 && bpm <= Math.max(...ledValues) * 2)
    : writtenValues;
  const values = ledValues.concat(near);
  let low = values.length ? Math.min(...values) : 60;
  let high = values.length ? Math.max(...values) : 120;
  const pad = Math.max(5, (high - low) * 0.15);
  low = Math.max(0, low - pad);
  high += pad;
  const x = (beat) => 60 + ((beat - first) / (span - first)) * 930;
  const y = (bpm) => 245 - ((Math.min(high, Math.max(low, bpm)) - low) / (high - low)) * 230;
  for (const bpm of [low, (low + high) / 2, high]) {
    svg.append(svgElement("line", { class: "grid", x1: 60, x2: 990, y1: y(bpm), y2: y(bpm) }));
    const label = svgElement("text", { x: 4, y: y(bpm) + 7 });
    label.textContent = Math.round(bpm);
    svg.append(label);
  }
  const writtenPoints = [];
  written.forEach((ms, beat) => {
    if (ms > 0 && inView(beat)) writtenPoints.push(`${x(beat)},${y(bpmOf(ms))}`);
  });
  if (writtenPoints.length) {
    svg.append(svgElement("polyline", { class: "written", points: writtenPoints.join(" ") }));
  }
  const ledPoints = led.filter((beat) => inView(beat.fileBeat));
  svg.append(svgElement("polyline", {
    class: "led-line",
    points: ledPoints.map((beat) => `${x(beat.fileBeat)},${y(bpmOf(beat.msPerBeat))}`).join(" "),
  }));
  for (const beat of ledPoints) {
    svg.append(svgElement("circle", {
      class: beat.predicted ? "led predicted" : "led",
      cx: x(beat.fileBeat), cy: y(bpmOf(beat.msPerBeat)), r: 7,
      "data-beat": beat.fileBeat,
    }));
  }
  svg.dataset.points = String(led.length);
}

// Where the music stands now, in beats: the last beat and the share of it gone by, which stops
// at the next beat while the music waits there.
function presentBeat() {
  const beat = lastBeat();
  if (!beat) return 0;
  const moving = take.state === "playing" || take.state === "clock";
  if (!moving || !(beat.msPerBeat > 0)) return beat.fileBeat;
  const share = (performance.now() - take.lastBeatSeen) / beat.msPerBeat;
  return beat.fileBeat + Math.min(1, Math.max(0, share));
}

function drawRoll() {
  const canvas = $("roll");
  const width = canvas.clientWidth;
  const height = canvas.clientHeight;
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  const context = canvas.getContext("2d");
  context.clearRect(0, 0, width, height);
  const notes = take.piece ? take.piece.notes : [];
  if (!notes.length) return;
  let lowKey = 127;
  let highKey = 0;
  for (const [, , key] of notes) {
    lowKey = Math.min(lowKey, key);
    highKey = Math.max(highKey, key);
  }
  lowKey -= 2;
  highKey += 2;
  const now = presentBeat();
  const from = now - ROLL_BEHIND;
  const to = now + ROLL_AHEAD;
  const x = (beat) => ((beat - from) / (to - from)) * width;
  const rowHeight = height / (highKey - lowKey + 1);
  for (const [beat, beats, key] of notes) {
    if (beat + beats < from || beat > to) continue;
    const sounding = beat <= now && now < beat + beats;
    context.fillStyle = sounding ? "#ff9f1c" : beat + beats < now ? "#5b6673" : "#4cc9f0";
    context.fillRect(x(beat), height - (key - lowKey + 1) * rowHeight,
                     Math.max(2, x(beat + beats) - x(beat) - 1), Math.max(2, rowHeight - 1));
  }
  context.strokeStyle = "#eef2f5";
  context.lineWidth = 3;
  context.beginPath();
  context.moveTo(x(now), 0);
  context.lineTo(x(now), height);
  context.stroke();
}

// The antenna seen from above, x across and y away from the player, each stick a disc that is
// solid while it is down; its height beside it, and the strikes marked where they fell.
function drawAntenna() {
  const svg = $("antenna");
  svg.replaceChildren(svgElement("rect", { class: "surface", x: 0, y: 0, width: 127, height: 127 }));
  const now = performance.now();
  take.strikes = take.strikes.filter((strike) => now - strike.seen < STRIKE_SHOWN);
  for (const strike of take.strikes) {
    const age = (now - strike.seen) / STRIKE_SHOWN;
    svg.append(svgElement("circle", {
      class: `mark${strike.counted ? "" : " ignored"}`,
      cx: strike.x, cy: 127 - strike.y, r: 4 + strike.velocity / 12,
      stroke: strike.stick === 1 ? "#ff9f1c" : "#4cc9f0", "stroke-opacity": 1 - age,
    }));
  }
  for (const stick of [0, 1]) {
    const s = take.sticks;
    svg.append(svgElement("circle", {
      class: `stick${stick + 1}${s.down[stick] ? "" : " up"}`,
      cx: s.x[stick], cy: 127 - s.y[stick], r: 6,
    }));
    const bar = svgElement("rect", {
      class: `stick${stick + 1}`, x: 133 + stick * 10, y: 127 - s.z[stick], width: 7,
      height: s.z[stick],
    });
    svg.append(bar);
    const label = svgElement("text", { x: 133 + stick * 10, y: 134 });
    label.textContent = String(stick + 1);
    svg.append(label);
  }
}

function frame() {
  drawRoll();
  drawAntenna();
  requestAnimationFrame(frame);
}

function connect() {
  const socket = new WebSocket(`ws://${location.host}/`, "kovex-view");
  socket.onopen = () => { $("link-state").textContent = "live"; };
  socket.onmessage = (event) => {
    const message = JSON.parse(event.data);
    for (const each of Array.isArray(message) ? message : [message]) apply(each);
    document.body.dataset.messages = String(Number(document.body.dataset.messages || 0) + 1);
  };
  socket.onclose = () => {
    $("link-state").textContent = "not connected: trying again";
    setTimeout(connect, 1000);
  };
}

drawAll();
requestAnimationFrame(frame);
connect();
