"""Scripted SNMPv1/v2c agent and notification receiver for the end-to-end tests.

Usage: scripted_agent.py SCRIPT_JSON LOG_JSONL PORT
Binds the script's address (127.0.0.1 unless it says "::1") at PORT (0: a port
the system picks), prints "ready PORT" with the port it got on standard output
once it listens, and runs until killed. Exits with status 2 when the port
cannot be bound.
BER is encoded and decoded here, by hand: nothing is shared with the suite's
own codec, so the two can check each other.

Script (one JSON object; every member optional):
  "address":      "127.0.0.1" or "::1".
  "communities":  accepted communities; absent or null accepts any. A request
                  with another community is logged (outcome "refused") and not
                  answered.
  "objects":      [{"oid": ".1.3.6...", "type": T, "value": V}, ...] the table,
                  served in OID order. A leading dot is optional. V is a string
                  (numbers may be JSON numbers). Types T:
                    integer, counter32, gauge32, timeticks, counter64,
                    uinteger32  decimal, not range-checked (to test decoders)
                    octets      text (UTF-8)        hex     octets as hex digits
                    null        (no value)          oid     dotted OID
                    ipaddress   "a.b.c.d"           opaque, nsap   hex digits
                    nosuchobject, nosuchinstance, endofmibview  (no value)
                    raw         "TT:HEX", any tag with any content
                  An exception type in the table is served as is, by GET,
                  GETNEXT and GETBULK alike (an exception in mid-walk); under
                  SNMPv1 such entries, and Counter64 ones, do not exist.
  "rules":        fault rules, below.
  "max_message_size": a GETBULK answer is cut to fit it; any other answer
                  that does not fit gets tooBig (default 65507).

Requests are numbered 1, 2, 3 ... in arrival order: every datagram counts,
retries and malformed ones included.

Serving. GET: the value, else (v2c) noSuchInstance when a table OID has the
asked OID's parent as prefix, noSuchObject otherwise; (v1) noSuchName at the
first missing binding. GETNEXT: the first table OID greater than the asked one,
else (v2c) endOfMibView under the asked OID, (v1) noSuchName. GETBULK (v2c
only): the non-repeaters as GETNEXT, then up to
max-repetitions rows of the repeaters, each column continuing from its own
previous answer; rows stop early once every column is at endOfMibView;
logged as "ignored" under v1). SET:
answers the request's bindings and stores the values (also when the answer is
dropped or delayed; not when it carries an error status or is canned).
InformRequest: answered with a Response carrying its bindings. SNMPv2-Trap,
Trap-PDU (v1), Response and Report: logged, never answered. Other versions
(SNMPv3): logged as "unsupported", not answered.

Each answer binding has an "asked" OID (the OID it is the successor of: the
request's OID, or the previous row's answer in the same GETBULK column) and a
"source" (the 1-based index of the request binding it answers).

Rules: a list, each an object of matchers and effects. A rule matches when
every matcher it has holds; every matching rule applies. For an effect with one
value (error, error_index, request_id, response, delay) the first matching rule
that has it wins; list effects add up.
  Matchers:
    "pdu":  name or list: get getnext getbulk set inform trap trapv1
    "nth":  request number or list of numbers
    "after": N         requests numbered above N ("silence after N": with drop)
    "version": "v1" | "v2c"
    "community": text
    "max_repetitions_above": N      a GETBULK asking more than N
    "touches": [OIDs]  a request naming one of them (any binding of GET, SET,
                       inform), or whose answer would carry one (a binding of
                       the normal GETNEXT/GETBULK answer names it). GETNEXT of
                       a touched OID itself does not touch it.
    "times": N         the rule fires at most N times (matches after that are
                       ignored)
  Effects:
    "error": status name (genErr, tooBig, noSuchName, notWritable, ...) or
             number. The answer carries the request's bindings.
    "error_index": N   default: with "touches", the source of the first
                       touched binding; otherwise 0.
    "drop": true       no answer at all.
    "delay": seconds   the answer (and its decoys) go out that much later;
                       meanwhile other requests are served.
    "before": list of decoys sent just before the real answer, each carrying
             OctetString "decoy" as every value:
               "stale"             an old request-id (the previous request's,
                                   else request-id + 1)
               "foreign_port"      the right request-id from another socket
               "foreign_community" the right request-id, community + "-foreign"
    "repeat_oid": [OIDs]    the answer binding that would name one of them
                            names its asked OID instead (a repeated OID).
    "decrease_oid": [OIDs]  it names an OID below its asked OID instead (the
                            last arc less one, or the parent when that is 0).
    "replace_oid": {"AT": "WITH"}   it names WITH instead.
    "value_at": {"OID": {"type": T, "value": V}}   its value is replaced.
    "truncate": N      keep the first N bindings of the answer.
    "append": [{"oid", "type", "value"}]   bindings added at the end.
    "request_id": N    the answer carries this request-id.
    "response": a canned answer instead of the computed one: {"hex": raw
             datagram} or {"error_status", "error_index", "bindings",
             "request_id", "pdu" (response/get/...), "version", "community"},
             each member defaulting to the request's own.
  The row effects (repeat, decrease, replace, value_at) apply to the normal
  answer; then an error status puts the request's bindings in; then truncate
  and append; a canned response replaces everything.

Log: one JSON object a line, written as each request arrives (before any
delay): n, version ("v1", "v2c", or the number), community, community_hex,
pdu, request_id, error_status, error_index, non_repeaters, max_repetitions,
bindings [{"oid", "type", "value"}] (octet strings as type "hex"), outcome
(answered, dropped, refused, ignored, unsupported, malformed), status (the
error-status answered), source_port; a Trap-PDU adds enterprise,
agent_address, generic_trap, specific_trap, timestamp; a malformed datagram
has hex and error.
"""
import bisect
import json
import select
import socket
import sys
import time
import traceback

STATUS = {
    'noError': 0, 'tooBig': 1, 'noSuchName': 2, 'badValue': 3, 'readOnly': 4, 'genErr': 5,
    'noAccess': 6, 'wrongType': 7, 'wrongLength': 8, 'wrongEncoding': 9, 'wrongValue': 10,
    'noCreation': 11, 'inconsistentValue': 12, 'resourceUnavailable': 13, 'commitFailed': 14,
    'undoFailed': 15, 'authorizationError': 16, 'notWritable': 17, 'inconsistentName': 18,
}
PDU_TAGS = {0xA0: 'get', 0xA1: 'getnext', 0xA2: 'response', 0xA3: 'set', 0xA4: 'trapv1',
            0xA5: 'getbulk', 0xA6: 'inform', 0xA7: 'trap', 0xA8: 'report'}
PDU_BY_NAME = {v: k for k, v in PDU_TAGS.items()}
UNSIGNED = {'counter32': 0x41, 'gauge32': 0x42, 'timeticks': 0x43, 'counter64': 0x46, 'uinteger32': 0x47}
UNSIGNED_NAMES = {v: k for k, v in UNSIGNED.items()}
EXCEPTIONS = {'nosuchobject': 0x80, 'nosuchinstance': 0x81, 'endofmibview': 0x82}
EXCEPTION_NAMES = {0x80: 'noSuchObject', 0x81: 'noSuchInstance', 0x82: 'endOfMibView'}
END_OF_VIEW = (0x82, b'')
DECOY = (0x04, b'decoy')


class Malformed(Exception):
    pass


# ---- BER ----

def enc_len(n):
    if n < 0x80:
        return bytes([n])
    body = n.to_bytes((n.bit_length() + 7) // 8, 'big')
    return bytes([0x80 | len(body)]) + body


def tlv(tag, content):
    return bytes([tag]) + enc_len(len(content)) + content


def enc_signed(v):
    n = 1
    while not -(1 << (8 * n - 1)) <= v < (1 << (8 * n - 1)):
        n += 1
    return v.to_bytes(n, 'big', signed=True)


def enc_unsigned(v):
    body = v.to_bytes(max(1, (v.bit_length() + 7) // 8), 'big')
    return b'\x00' + body if body[0] & 0x80 else body


def enc_oid(arcs):
    if not arcs:
        return b''
    subs = [arcs[0] * 40 + (arcs[1] if len(arcs) > 1 else 0)] + list(arcs[2:])
    out = bytearray()
    for s in subs:
        chunk = [s & 0x7F]
        s >>= 7
        while s:
            chunk.append(0x80 | (s & 0x7F))
            s >>= 7
        out += bytes(reversed(chunk))
    return bytes(out)


def dec_oid(content):
    subs, cur, pending = [], 0, False
    for b in content:
        cur = (cur << 7) | (b & 0x7F)
        pending = bool(b & 0x80)
        if not pending:
            subs.append(cur)
            cur = 0
    if pending:
        raise Malformed('OID ends inside an arc')
    if not subs:
        return ()
    first = subs[0]
    head = (0, first) if first < 40 else (1, first - 40) if first < 80 else (2, first - 80)
    return head + tuple(subs[1:])


def read_tlv(data, pos):
    if pos + 2 > len(data):
        raise Malformed('truncated at %d' % pos)
    tag = data[pos]
    if tag & 0x1F == 0x1F:
        raise Malformed('multi-byte tag at %d' % pos)
    n = data[pos + 1]
    pos += 2
    if n & 0x80:
        k = n & 0x7F
        if k == 0 or k > 4 or pos + k > len(data):
            raise Malformed('bad length at %d' % pos)
        n = int.from_bytes(data[pos:pos + k], 'big')
        pos += k
    if pos + n > len(data):
        raise Malformed('content runs past the end at %d' % pos)
    return tag, data[pos:pos + n], pos + n


def expect(data, pos, tag):
    t, content, nxt = read_tlv(data, pos)
    if t != tag:
        raise Malformed('tag 0x%02x where 0x%02x belongs' % (t, tag))
    return content, nxt


def dec_int(data, pos):
    content, nxt = expect(data, pos, 0x02)
    if not content:
        raise Malformed('empty INTEGER')
    return int.from_bytes(content, 'big', signed=True), nxt


def dec_bindings(content):
    out, pos = [], 0
    while pos < len(content):
        vb, pos = expect(content, pos, 0x30)
        oid_content, p = expect(vb, 0, 0x06)
        tag, value, p = read_tlv(vb, p)
        if p != len(vb):
            raise Malformed('trailing bytes in a binding')
        out.append((dec_oid(oid_content), (tag, bytes(value))))
    return out


def enc_bindings(bindings):
    return tlv(0x30, b''.join(tlv(0x30, tlv(0x06, enc_oid(o)) + tlv(v[0], v[1])) for o, v in bindings))


def decode_message(data):
    body, end = expect(data, 0, 0x30)
    if end != len(data):
        raise Malformed('trailing bytes after the message')
    version, pos = dec_int(body, 0)
    msg = {'version': version}
    if version not in (0, 1):
        return msg
    community, pos = expect(body, pos, 0x04)
    msg['community'] = bytes(community)
    tag, pdu, pos = read_tlv(body, pos)
    if tag not in PDU_TAGS:
        raise Malformed('unknown PDU tag 0x%02x' % tag)
    msg['pdu'] = PDU_TAGS[tag]
    p = 0
    if tag == 0xA4:
        ent, p = expect(pdu, p, 0x06)
        addr, p = expect(pdu, p, 0x40)
        msg['enterprise'] = dec_oid(ent)
        msg['agent_address'] = '.'.join(str(b) for b in addr)
        msg['generic_trap'], p = dec_int(pdu, p)
        msg['specific_trap'], p = dec_int(pdu, p)
        t, ticks, p = read_tlv(pdu, p)
        msg['timestamp'] = int.from_bytes(ticks, 'big')
        msg['request_id'] = msg['f1'] = msg['f2'] = 0
    else:
        msg['request_id'], p = dec_int(pdu, p)
        msg['f1'], p = dec_int(pdu, p)
        msg['f2'], p = dec_int(pdu, p)
    vbl, p = expect(pdu, p, 0x30)
    msg['bindings'] = dec_bindings(vbl)
    return msg


def encode_message(version, community, pdu_tag, request_id, status, index, bindings):
    pdu = tlv(0x02, enc_signed(request_id)) + tlv(0x02, enc_signed(status)) + tlv(0x02, enc_signed(index))
    pdu += enc_bindings(bindings)
    return tlv(0x30, tlv(0x02, enc_signed(version)) + tlv(0x04, community) + tlv(pdu_tag, pdu))


# ---- script values ----

def parse_oid(text):
    text = str(text).strip()
    if text.startswith('.'):
        text = text[1:]
    return tuple(int(a) for a in text.split('.')) if text else ()


def show_oid(arcs):
    return ''.join('.%d' % a for a in arcs)


def to_bytes(text):
    return str(text).encode('utf-8', 'surrogateescape')


def make_value(given):
    t = str(given.get('type', 'null')).lower()
    v = given.get('value', '')
    if t == 'integer':
        return (0x02, enc_signed(int(v)))
    if t in UNSIGNED:
        return (UNSIGNED[t], enc_unsigned(int(v)))
    if t == 'octets':
        return (0x04, to_bytes(v))
    if t == 'hex':
        return (0x04, bytes.fromhex(str(v)))
    if t == 'null':
        return (0x05, b'')
    if t == 'oid':
        return (0x06, enc_oid(parse_oid(v)))
    if t == 'ipaddress':
        return (0x40, bytes(int(x) for x in str(v).split('.')))
    if t == 'opaque':
        return (0x44, bytes.fromhex(str(v)))
    if t == 'nsap':
        return (0x45, bytes.fromhex(str(v)))
    if t in EXCEPTIONS:
        return (EXCEPTIONS[t], b'')
    if t == 'raw':
        tag, _, body = str(v).partition(':')
        return (int(tag, 16), bytes.fromhex(body))
    raise ValueError('unknown value type %r' % t)


def show_value(value):
    tag, c = value
    try:
        if tag == 0x02 and c:
            return {'type': 'integer', 'value': str(int.from_bytes(c, 'big', signed=True))}
        if tag in UNSIGNED_NAMES and c:
            return {'type': UNSIGNED_NAMES[tag], 'value': str(int.from_bytes(c, 'big'))}
        if tag == 0x04:
            return {'type': 'hex', 'value': c.hex()}
        if tag == 0x05 and not c:
            return {'type': 'null', 'value': ''}
        if tag == 0x06:
            return {'type': 'oid', 'value': show_oid(dec_oid(c))}
        if tag == 0x40 and len(c) == 4:
            return {'type': 'ipaddress', 'value': '.'.join(str(b) for b in c)}
        if tag == 0x44:
            return {'type': 'opaque', 'value': c.hex()}
        if tag == 0x45:
            return {'type': 'nsap', 'value': c.hex()}
        if tag in EXCEPTION_NAMES and not c:
            return {'type': EXCEPTION_NAMES[tag].lower(), 'value': ''}
    except Malformed:
        pass
    return {'type': 'raw', 'value': '%02x:%s' % (tag, c.hex())}


def as_list(x):
    if x is None:
        return []
    return x if isinstance(x, list) else [x]


def status_number(s):
    if isinstance(s, int):
        return s
    if str(s) in STATUS:
        return STATUS[str(s)]
    return int(s)


# ---- the agent ----

class Row:
    __slots__ = ('oid', 'value', 'asked', 'source')

    def __init__(self, oid, value, asked, source):
        self.oid, self.value, self.asked, self.source = oid, value, asked, source


class Rule:
    def __init__(self, given):
        self.given = given
        self.pdus = set(as_list(given.get('pdu')))
        self.nth = set(int(n) for n in as_list(given.get('nth')))
        self.after = given.get('after')
        self.version = given.get('version')
        self.community = given.get('community')
        self.max_rep_above = given.get('max_repetitions_above')
        self.touches = set(parse_oid(o) for o in as_list(given.get('touches')))
        self.times = given.get('times')
        self.fired = 0
        self.repeat = set(parse_oid(o) for o in as_list(given.get('repeat_oid')))
        self.decrease = set(parse_oid(o) for o in as_list(given.get('decrease_oid')))
        self.replace = {parse_oid(k): parse_oid(v) for k, v in (given.get('replace_oid') or {}).items()}
        self.value_at = {parse_oid(k): make_value(v) for k, v in (given.get('value_at') or {}).items()}
        self.append = [(parse_oid(b['oid']), make_value(b)) for b in as_list(given.get('append'))]

    def matches(self, n, msg, rows):
        """The first touched source (or 0) when the rule matches, else None."""
        if self.pdus and msg['pdu'] not in self.pdus:
            return None
        if self.nth and n not in self.nth:
            return None
        if self.after is not None and n <= int(self.after):
            return None
        if self.version is not None and self.version != version_name(msg['version']):
            return None
        if self.community is not None and to_bytes(self.community) != msg['community']:
            return None
        if self.max_rep_above is not None and not (msg['pdu'] == 'getbulk' and msg['f2'] > int(self.max_rep_above)):
            return None
        touched = 0
        if self.touches:
            if msg['pdu'] in ('getnext', 'getbulk'):
                hits = [r.source for r in rows if r.oid in self.touches]
            else:
                hits = [i + 1 for i, (o, _) in enumerate(msg['bindings']) if o in self.touches]
            if not hits:
                return None
            touched = hits[0]
        if self.times is not None and self.fired >= int(self.times):
            return None
        self.fired += 1
        return touched


def version_name(v):
    return {0: 'v1', 1: 'v2c'}.get(v, v)


class Agent:
    def __init__(self, script, log_path):
        self.communities = None
        if script.get('communities') is not None:
            self.communities = set(to_bytes(c) for c in script['communities'])
        self.table = {}
        for o in script.get('objects', []):
            self.table[parse_oid(o['oid'])] = make_value(o)
        self.keys = sorted(self.table)
        self.rules = [Rule(r) for r in script.get('rules', [])]
        self.max_size = int(script.get('max_message_size', 65507))
        self.log = open(log_path, 'a', encoding='utf-8')
        self.n = 0
        self.previous_rid = None
        self.pending = []  # (due, seq, [(socket, bytes)], address)
        self.seq = 0

    # -- the table --

    def visible(self, oid, v1):
        value = self.table[oid]
        return not (v1 and (value[0] in EXCEPTION_NAMES or value[0] == 0x46))

    def next_after(self, oid, v1):
        i = bisect.bisect_right(self.keys, oid)
        while i < len(self.keys):
            k = self.keys[i]
            if self.visible(k, v1):
                return k, self.table[k]
            i += 1
        return None

    def missing(self, oid):
        parent = oid[:-1]
        i = bisect.bisect_left(self.keys, parent)
        if parent and i < len(self.keys) and self.keys[i][:len(parent)] == parent:
            return (0x81, b'')
        return (0x80, b'')

    def store(self, oid, value):
        if oid not in self.table:
            bisect.insort(self.keys, oid)
        self.table[oid] = value

    # -- the normal answer: rows, and a natural error (status, index) --

    def serve(self, msg):
        v1 = msg['version'] == 0
        pdu, vbs = msg['pdu'], msg['bindings']
        rows, error = [], (0, 0)
        if pdu in ('set', 'inform'):
            rows = [Row(o, v, o, i + 1) for i, (o, v) in enumerate(vbs)]
        elif pdu == 'get':
            for i, (o, _) in enumerate(vbs):
                if o in self.table and self.visible(o, v1):
                    rows.append(Row(o, self.table[o], o, i + 1))
                elif v1:
                    rows.append(Row(o, (0x05, b''), o, i + 1))
                    if not error[0]:
                        error = (2, i + 1)
                else:
                    rows.append(Row(o, self.missing(o), o, i + 1))
        elif pdu == 'getnext':
            for i, (o, _) in enumerate(vbs):
                nxt = self.next_after(o, v1)
                if nxt:
                    rows.append(Row(nxt[0], nxt[1], o, i + 1))
                else:
                    rows.append(Row(o, END_OF_VIEW, o, i + 1))
                    if v1 and not error[0]:
                        error = (2, i + 1)
        elif pdu == 'getbulk':
            nr = min(max(msg['f1'], 0), len(vbs))
            mr = max(msg['f2'], 0)
            for i in range(nr):
                o = vbs[i][0]
                nxt = self.next_after(o, False)
                rows.append(Row(nxt[0], nxt[1], o, i + 1) if nxt else Row(o, END_OF_VIEW, o, i + 1))
            columns = [vbs[i][0] for i in range(nr, len(vbs))]
            ended = [False] * len(columns)
            for _ in range(mr if columns else 0):
                for j, o in enumerate(columns):
                    nxt = None if ended[j] else self.next_after(o, False)
                    if nxt:
                        rows.append(Row(nxt[0], nxt[1], o, nr + j + 1))
                        columns[j] = nxt[0]
                    else:
                        ended[j] = True
                        rows.append(Row(o, END_OF_VIEW, o, nr + j + 1))
                if all(ended):
                    break
        return rows, error

    # -- one datagram --

    def write_log(self, entry):
        self.log.write(json.dumps(entry) + '\n')
        self.log.flush()

    def handle(self, data, address, sock, foreign):
        self.n += 1
        n = self.n
        entry = {'n': n, 'source_port': address[1]}
        try:
            msg = decode_message(data)
        except (Malformed, ValueError, IndexError) as e:
            entry.update({'pdu': 'malformed', 'outcome': 'malformed', 'hex': data.hex(), 'error': str(e)})
            self.write_log(entry)
            return
        entry['version'] = version_name(msg['version'])
        if 'pdu' not in msg:
            entry.update({'pdu': 'unsupported', 'outcome': 'unsupported'})
            self.write_log(entry)
            return
        bulk = msg['pdu'] == 'getbulk'
        entry.update({
            'community': msg['community'].decode('utf-8', 'replace'), 'community_hex': msg['community'].hex(),
            'pdu': msg['pdu'], 'request_id': msg['request_id'],
            'error_status': 0 if bulk else msg['f1'], 'error_index': 0 if bulk else msg['f2'],
            'non_repeaters': msg['f1'] if bulk else 0, 'max_repetitions': msg['f2'] if bulk else 0,
            'bindings': [dict(oid=show_oid(o), **show_value(v)) for o, v in msg['bindings']],
        })
        if msg['pdu'] == 'trapv1':
            entry.update({k: msg[k] for k in ('agent_address', 'generic_trap', 'specific_trap', 'timestamp')})
            entry['enterprise'] = show_oid(msg['enterprise'])
        if self.communities is not None and msg['community'] not in self.communities:
            entry['outcome'] = 'refused'
            self.write_log(entry)
            return
        answerable = msg['pdu'] in ('get', 'getnext', 'set', 'inform') or (bulk and msg['version'] == 1)
        if not answerable:
            entry['outcome'] = 'ignored'
            self.write_log(entry)
            return
        plan = self.answer(n, msg)
        self.previous_rid = msg['request_id']
        if plan is None:
            entry['outcome'] = 'dropped'
            self.write_log(entry)
            return
        delay, datagrams, status = plan
        entry['outcome'] = 'answered'
        entry['status'] = status
        self.write_log(entry)
        out = [(foreign if kind == 'foreign' else sock, d) for kind, d in datagrams]
        self.seq += 1
        self.pending.append((time.monotonic() + delay, self.seq, out, address))
        self.pending.sort()

    def answer(self, n, msg):
        """(delay, [(socket kind, bytes)], status) or None when nothing goes out."""
        rows, (status, index) = self.serve(msg)
        one = {}
        drop, decoys, appended, truncate = False, [], [], None
        repeat, decrease, replace, value_at = set(), set(), {}, {}
        for rule in self.rules:
            touched = rule.matches(n, msg, rows)
            if touched is None:
                continue
            s = rule.given
            if 'error' in s and 'error' not in one:
                one['error'] = status_number(s['error'])
                one.setdefault('error_index', int(s['error_index']) if 'error_index' in s else touched)
            elif 'error_index' in s and 'error_index' not in one:
                one['error_index'] = int(s['error_index'])
            for key in ('request_id', 'response', 'delay'):
                if key in s and key not in one:
                    one[key] = s[key]
            drop = drop or bool(s.get('drop'))
            decoys += as_list(s.get('before'))
            appended += rule.append
            if 'truncate' in s:
                truncate = int(s['truncate']) if truncate is None else min(truncate, int(s['truncate']))
            repeat |= rule.repeat
            decrease |= rule.decrease
            replace.update({k: v for k, v in rule.replace.items() if k not in replace})
            value_at.update({k: v for k, v in rule.value_at.items() if k not in value_at})
        stores = msg['pdu'] == 'set' and 'error' not in one and 'response' not in one and not status
        if stores:
            for o, v in msg['bindings']:
                self.store(o, v)
        if drop:
            return None
        version, community, rid = msg['version'], msg['community'], msg['request_id']
        if 'response' in one:
            c = one['response']
            if 'hex' in c:
                return float(one.get('delay', 0)), [('main', bytes.fromhex(c['hex']))], None
            bindings = ([(parse_oid(b['oid']), make_value(b)) for b in c['bindings']]
                        if 'bindings' in c else msg['bindings'])
            version = {'v1': 0, 'v2c': 1}.get(c.get('version'), c.get('version', version))
            community = to_bytes(c['community']) if 'community' in c else community
            st = status_number(c.get('error_status', 0))
            datagram = encode_message(int(version), community, PDU_BY_NAME[c.get('pdu', 'response')],
                                      int(c.get('request_id', rid)), st, int(c.get('error_index', 0)), bindings)
            return float(one.get('delay', 0)), [('main', datagram)], st
        for r in rows:
            original = r.oid
            if original in repeat:
                r.oid = r.asked
            elif original in decrease:
                a = r.asked
                r.oid = a[:-1] + (a[-1] - 1,) if a and a[-1] > 0 else a[:-1]
            elif original in replace:
                r.oid = replace[original]
            if original in value_at:
                r.value = value_at[original]
        if 'error' in one:
            status, index = one['error'], one['error_index']
        elif 'error_index' in one:
            index = one['error_index']
        bindings = msg['bindings'] if status else [(r.oid, r.value) for r in rows]
        if truncate is not None:
            bindings = bindings[:truncate]
        bindings = bindings + appended
        rid_out = int(one.get('request_id', rid))

        def build(b, c=community, r=rid_out, st=None, ix=None):
            return encode_message(version, c, 0xA2, r, status if st is None else st, index if ix is None else ix, b)

        datagram = build(bindings)
        if msg['pdu'] == 'getbulk' and not status:
            while len(datagram) > self.max_size and bindings:
                bindings = bindings[:-1]
                datagram = build(bindings)
        if len(datagram) > self.max_size:
            status, index = 1, 0
            datagram = build(msg['bindings'])
            if len(datagram) > self.max_size:
                datagram = build([])
        out = []
        decoy_bindings = [(o, DECOY) for o, _ in bindings]
        for d in decoys:
            if d == 'stale':
                old = self.previous_rid if self.previous_rid not in (None, rid) else (rid + 1) & 0x7FFFFFFF
                out.append(('main', build(decoy_bindings, r=old, st=0, ix=0)))
            elif d == 'foreign_port':
                out.append(('foreign', build(decoy_bindings, st=0, ix=0)))
            elif d == 'foreign_community':
                out.append(('main', build(decoy_bindings, c=community + b'-foreign', st=0, ix=0)))
            else:
                raise ValueError('unknown decoy %r' % d)
        out.append(('main', datagram))
        return float(one.get('delay', 0)), out, status

    # -- the loop --

    def run(self, sock, foreign):
        while True:
            now = time.monotonic()
            while self.pending and self.pending[0][0] <= now:
                _, _, datagrams, address = self.pending.pop(0)
                for s, d in datagrams:
                    try:
                        s.sendto(d, address)
                    except OSError:
                        pass
            timeout = max(0.0, self.pending[0][0] - now) if self.pending else None
            readable, _, _ = select.select([sock], [], [], timeout)
            if readable:
                try:
                    data, address = sock.recvfrom(65535)
                except OSError:
                    continue
                try:
                    self.handle(data, address, sock, foreign)
                except Exception:  # a script the agent cannot follow: say so, keep serving
                    traceback.print_exc()
                    sys.stderr.flush()


def main():
    if len(sys.argv) != 4:
        sys.stderr.write('usage: scripted_agent.py SCRIPT_JSON LOG_JSONL PORT\n')
        return 64
    with open(sys.argv[1], encoding='utf-8', errors='surrogateescape') as f:
        script = json.load(f)
    agent = Agent(script, sys.argv[2])
    host = script.get('address', '127.0.0.1')
    family = socket.AF_INET6 if ':' in host else socket.AF_INET
    sock = socket.socket(family, socket.SOCK_DGRAM)
    foreign = socket.socket(family, socket.SOCK_DGRAM)
    try:
        sock.bind((host, int(sys.argv[3])))
        foreign.bind((host, 0))
    except OSError as e:
        sys.stderr.write('cannot bind %s port %s: %s\n' % (host, sys.argv[3], e))
        return 2
    print('ready %d' % sock.getsockname()[1], flush=True)
    agent.run(sock, foreign)
    return 0


if __name__ == '__main__':
    sys.exit(main())
