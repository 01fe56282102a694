// The page's side of play through rooms, as platform/online.h is the
// desktop's: a room on an MQTT broker (MQTT.js over WebSocket) and WebRTC
// data channels (the browser's RTCPeerConnection), speaking the same room
// messages and channels, so that a page and a desktop meet in one room in
// either role. A classic script: it sets globalThis.PyrokitOnline.
//
//   const ep = await PyrokitOnline.open({mqtt, broker: 'ws://127.0.0.1:7793',
//                                        room: 'HXRTPZ', host: false});
//   ep.poll()  -> {kind: 'connect' | 'receive' | 'disconnect', peer,
//                  reliable, data (Uint8Array)} or null
//   ep.send(peer, bytes, reliable); ep.roundTripMs(peer); ep.close()
//
// `mqtt` is MQTT.js's module; `iceServers` (RTCPeerConnection's) and
// `relayOnly` (ICE takes relayed candidates alone) are optional, as are
// `maxPeers` (a host's, default 3) and `connectSeconds` (default 10).
(function () {
  'use strict';

  const kLetters = 'ABCDEFGHJKMNPQRSTVWXYZ';
  const kLabels = ['unreliable', 'reliable', 'clock'];
  const kClockMs = 500;
  const kMaxMessageBytes = 65536;

  function makeWord(length) {
    const limit = 256 - (256 % kLetters.length);
    let word = '';
    while (word.length < length) {
      const bytes = crypto.getRandomValues(new Uint8Array(32));
      for (const b of bytes) if (b < limit && word.length < length) word += kLetters[b % kLetters.length];
    }
    return word;
  }

  // The code a player typed, in capitals, or an Error that says what is wrong.
  function parseRoomCode(text) {
    if (typeof text !== 'string' || text.length < 6) throw new Error('a room code has at least 6 letters');
    if (text.length > 16) throw new Error('a room code has at most 16 letters');
    const code = text.toUpperCase();
    for (const c of code) if (!kLetters.includes(c)) throw new Error(`a room code has only the letters ${kLetters}`);
    return code;
  }

  function topic(room, what) { return `pyrokit/rooms/${room}/${what}`; }

  // A room message: one object of strings and whole numbers, or null.
  function readMessage(text) {
    if (text.length > kMaxMessageBytes) return null;
    let m;
    try { m = JSON.parse(text); } catch (e) { return null; }
    if (m === null || typeof m !== 'object' || Array.isArray(m)) return null;
    for (const v of Object.values(m)) {
      if (typeof v !== 'string' && !(typeof v === 'number' && Number.isSafeInteger(v))) return null;
    }
    return m;
  }

  class Endpoint {
    constructor(options) {
      this.o = options;
      this.hosting = !!options.host;
      this.maxPeers = this.hosting ? (options.maxPeers || 3) : 1;
      this.me = makeWord(12);
      this.room = parseRoomCode(options.room);
      this.links = [];
      this.events = [];
      this.closed = false;
    }

    start() {
      const o = this.o;
      const presence = topic(this.room, `players/${this.me}`);
      return new Promise((resolve, reject) => {
        const client = o.mqtt.connect(o.broker, {
          clientId: `pyrokit-${this.me}`, clean: true, keepalive: 5, protocolVersion: 4, reconnectPeriod: 0,
          connectTimeout: (o.connectSeconds || 10) * 1000,
          will: {topic: presence, payload: '', qos: 1, retain: true},
        });
        this.client = client;
        const fail = (why) => {
          client.end(true);
          reject(new Error(`the room broker ${o.broker} ${why}`));
        };
        client.on('error', (e) => fail(`cannot be reached (${e.message})`));
        client.once('connect', () => {
          client.subscribe([topic(this.room, 'players/+'), topic(this.room, `to/${this.me}`)], {qos: 1}, (err) => {
            if (err) return fail(`refused the subscriptions (${err.message})`);
            client.removeAllListeners('error');
            client.on('message', (t, payload) => this.fromRoom(t, payload));
            client.publish(presence, JSON.stringify({role: this.hosting ? 'host' : 'guest'}), {qos: 1, retain: true});
            this.clock = setInterval(() => this.tick(), kClockMs);
            resolve(this);
          });
        });
      });
    }

    poll() { return this.events.length ? this.events.shift() : null; }

    send(peer, bytes, reliable) {
      const l = this.links[peer];
      if (!l || !l.connected || l.gone) return;
      const ch = l.channels[reliable ? 1 : 0];
      if (ch && ch.readyState === 'open') ch.send(bytes);
    }

    roundTripMs(peer) { return this.links[peer] ? this.links[peer].roundTripMs : 0; }

    peerAddress(peer) {
      const l = this.links[peer];
      return l ? `player ${l.remote} of room ${this.room}` : '?';
    }

    close() {
      if (this.closed) return;
      this.closed = true;
      clearInterval(this.clock);
      for (const l of this.links) this.drop(l, false);
      if (this.client) {
        this.client.publish(topic(this.room, `players/${this.me}`), '', {qos: 1, retain: true});
        this.client.end(false);
      }
    }

    say(l, message) {
      message.from = this.me;
      this.client.publish(topic(this.room, `to/${l.remote}`), JSON.stringify(message), {qos: 1});
    }

    fromRoom(t, payload) {
      if (this.closed) return;
      const text = new TextDecoder().decode(payload);
      const players = topic(this.room, 'players/');
      if (t.startsWith(players)) {
        const who = t.slice(players.length);
        if (!who || who.includes('/') || who === this.me) return;
        if (text === '') {
          for (const l of this.links) if (l.remote === who && !l.gone) this.drop(l, true);
          return;
        }
        const p = readMessage(text);
        if (p && !this.hosting && p.role === 'host' && this.links.length === 0) this.offer(who);
        return;
      }
      const m = readMessage(text);
      if (!m || typeof m.from !== 'string' || typeof m.type !== 'string') return;
      const l = this.links.find((each) => each.remote === m.from && !each.gone);
      if (m.type === 'offer' && this.hosting && !l && typeof m.sdp === 'string') this.answer(m.from, m.sdp);
      else if (m.type === 'answer' && !this.hosting && l && typeof m.sdp === 'string') {
        l.pc.setRemoteDescription({type: 'answer', sdp: m.sdp}).catch(() => this.drop(l, true));
      } else if (m.type === 'candidate' && l && typeof m.candidate === 'string' && m.candidate &&
                 Number.isInteger(m.mline) && m.mline >= 0 && m.mline < 64) {
        l.pc.addIceCandidate({candidate: m.candidate, sdpMLineIndex: m.mline}).catch(() => {});
      } else if (m.type === 'full' && !this.hosting && l) {
        this.drop(l, true);
      }
    }

    newLink(remote) {
      let index = this.links.findIndex((l) => l.gone);
      if (index < 0) {
        if (this.links.length >= this.maxPeers) return null;
        index = this.links.length;
      }
      const pc = new RTCPeerConnection({iceServers: this.o.iceServers || [],
                                        iceTransportPolicy: this.o.relayOnly ? 'relay' : 'all',
                                        bundlePolicy: 'max-bundle'});
      const l = {index, remote, pc, channels: [null, null, null], open: [false, false, false],
                 connected: false, gone: false, roundTripMs: 0};
      this.links[index] = l;
      pc.onicecandidate = (e) => {
        if (e.candidate && e.candidate.candidate) {
          this.say(l, {type: 'candidate', mline: e.candidate.sdpMLineIndex || 0, candidate: e.candidate.candidate});
        }
      };
      pc.onconnectionstatechange = () => { if (pc.connectionState === 'failed') this.drop(l, true); };
      pc.ondatachannel = (e) => {
        const which = kLabels.indexOf(e.channel.label);
        if (which >= 0 && !l.channels[which]) this.watch(l, which, e.channel);
      };
      return l;
    }

    watch(l, which, ch) {
      ch.binaryType = 'arraybuffer';
      l.channels[which] = ch;
      ch.onopen = () => this.opened(l, which);
      ch.onclose = () => this.drop(l, true);
      ch.onmessage = (e) => {
        if (!(e.data instanceof ArrayBuffer) || l.gone) return;
        const data = new Uint8Array(e.data);
        if (which === 2) return this.clocked(l, ch, data);
        if (l.connected) this.events.push({kind: 'receive', peer: l.index, reliable: which === 1, data});
      };
      if (ch.readyState === 'open') this.opened(l, which);
    }

    opened(l, which) {
      if (l.gone) return;
      l.open[which] = true;
      if (l.connected || !l.open.every((o) => o)) return;
      l.connected = true;
      this.events.push({kind: 'connect', peer: l.index});
    }

    async offer(host) {
      const l = this.newLink(host);
      if (!l) return this.events.push({kind: 'disconnect', peer: 0});
      for (let i = 0; i < 3; ++i) {
        const init = i === 1 ? {ordered: true} : {ordered: false, maxRetransmits: 0};
        this.watch(l, i, l.pc.createDataChannel(kLabels[i], init));
      }
      try {
        const offer = await l.pc.createOffer();
        this.say(l, {type: 'offer', sdp: offer.sdp});
        await l.pc.setLocalDescription(offer);
      } catch (e) {
        this.drop(l, true);
      }
    }

    async answer(guest, sdp) {
      const l = this.newLink(guest);
      if (!l) {
        this.client.publish(topic(this.room, `to/${guest}`), JSON.stringify({type: 'full', from: this.me}), {qos: 1});
        return;
      }
      try {
        await l.pc.setRemoteDescription({type: 'offer', sdp});
        const answer = await l.pc.createAnswer();
        this.say(l, {type: 'answer', sdp: answer.sdp});
        await l.pc.setLocalDescription(answer);
      } catch (e) {
        this.drop(l, true);
      }
    }

    clocked(l, ch, data) {
      if (data.length !== 9) return;
      if (data[0] === 0x70) {  // 'p': answered at once with 'q'
        const answer = new Uint8Array(data);
        answer[0] = 0x71;
        if (ch.readyState === 'open') ch.send(answer);
      } else if (data[0] === 0x71) {
        let sent = 0n;
        for (let i = 1; i < 9; ++i) sent = (sent << 8n) | BigInt(data[i]);
        const now = BigInt(Math.round(performance.now() * 1000));
        if (now < sent) return;
        const ms = Number((now - sent + 500n) / 1000n);
        l.roundTripMs = l.roundTripMs === 0 ? ms : Math.floor((3 * l.roundTripMs + ms + 2) / 4);
      }
    }

    tick() {
      let now = BigInt(Math.round(performance.now() * 1000));
      const ask = new Uint8Array(9);
      ask[0] = 0x70;
      for (let i = 8; i >= 1; --i) {
        ask[i] = Number(now & 0xffn);
        now >>= 8n;
      }
      for (const l of this.links) {
        const ch = l.channels[2];
        if (l.connected && !l.gone && ch && ch.readyState === 'open') ch.send(ask);
      }
    }

    drop(l, tell) {
      if (l.gone) return;
      l.gone = true;
      const wasIn = l.connected;
      l.connected = false;
      if (tell && (wasIn || !this.hosting)) this.events.push({kind: 'disconnect', peer: l.index});
      for (const ch of l.channels) {
        if (ch) {
          ch.onopen = ch.onclose = ch.onmessage = null;
          ch.close();
        }
      }
      l.pc.onicecandidate = l.pc.onconnectionstatechange = l.pc.ondatachannel = null;
      l.pc.close();
    }
  }

  globalThis.PyrokitOnline = {
    open: (options) => new Endpoint(options).start(),
    makeRoomCode: () => makeWord(6),
    parseRoomCode,
  };
})();
