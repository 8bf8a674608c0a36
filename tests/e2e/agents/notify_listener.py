#!/usr/bin/python3
"""A UDP listener that decodes each notification datagram by itself, in raw BER.

Usage: notify_listener.py PORT OUT_FILE [HOST]

Binds HOST (default 127.0.0.1) at PORT (0: a port the system picks), prints
"ready PORT" with the port it got on standard output once it listens, and appends one line per datagram to OUT_FILE: the fields below as
"key=value" pairs separated by tabs. It never answers. It shows what snmptrapd's
log does not: the v1 time-stamp and agent-addr, the v3 header flags and the USM
security parameters (engine ID, boots, time, user). A scoped PDU that is encrypted
is not decoded; a plain one is, like the community messages.

Keys: version (0, 1 or 3); community; pdu (the tag in hex, such as a4);
v1: enterprise, agent, generic, specific, stamp; v2/v3 PDUs: request_id;
varbinds: vb0, vb1, ... each "OID TAG VALUE" (TAG in hex; VALUE an integer, the
dotted OID, or the octets in hex); v3: msg_flags (hex), security_model,
engine_id (hex), boots, time, user, auth_params_length, priv_params_length,
scoped ("plain" or "encrypted").
"""

import socket
import sys


def read_tlv(data, pos):
    tag = data[pos]
    pos += 1
    length = data[pos]
    pos += 1
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(data[pos:pos + count], "big")
        pos += count
    return tag, data[pos:pos + length], pos + length


def children(content):
    out = []
    pos = 0
    while pos < len(content):
        tag, value, pos = read_tlv(content, pos)
        out.append((tag, value))
    return out


def integer(value):
    return int.from_bytes(value, "big", signed=True)


def unsigned(value):
    return int.from_bytes(value, "big", signed=False)


def oid(value):
    arcs = []
    n = 0
    for b in value:
        n = (n << 7) | (b & 0x7F)
        if not b & 0x80:
            arcs.append(n)
            n = 0
    if not arcs:
        return ""
    first = arcs[0]
    head = [0, first] if first < 40 else ([1, first - 40] if first < 80 else [2, first - 80])
    return ".".join(str(a) for a in head + arcs[1:])


def value_text(tag, value):
    if tag == 0x02:
        return str(integer(value))
    if tag in (0x41, 0x42, 0x43, 0x46, 0x47):
        return str(unsigned(value))
    if tag == 0x06:
        return oid(value)
    if tag == 0x40:
        return ".".join(str(b) for b in value)
    return value.hex()


def varbinds(content, fields):
    for i, (_, vb) in enumerate(children(content)):
        (_, name), (tag, value) = children(vb)
        fields.append(("vb%d" % i, "%s %02x %s" % (oid(name), tag, value_text(tag, value))))


def pdu_fields(tag, content, fields):
    fields.append(("pdu", "%02x" % tag))
    parts = children(content)
    if tag == 0xA4:
        fields.append(("enterprise", oid(parts[0][1])))
        fields.append(("agent", ".".join(str(b) for b in parts[1][1])))
        fields.append(("generic", str(integer(parts[2][1]))))
        fields.append(("specific", str(integer(parts[3][1]))))
        fields.append(("stamp", str(unsigned(parts[4][1]))))
        varbinds(parts[5][1], fields)
    else:
        fields.append(("request_id", str(integer(parts[0][1]))))
        varbinds(parts[3][1], fields)


def decode(datagram):
    fields = []
    _, message, _ = read_tlv(datagram, 0)
    parts = children(message)
    version = integer(parts[0][1])
    fields.append(("version", str(version)))
    if version in (0, 1):
        fields.append(("community", parts[1][1].decode("utf-8", "replace")))
        pdu_fields(parts[2][0], parts[2][1], fields)
        return fields
    header = children(parts[1][1])
    fields.append(("msg_flags", header[2][1].hex()))
    fields.append(("security_model", str(integer(header[3][1]))))
    _, usm, _ = read_tlv(parts[2][1], 0)
    usm = children(usm)
    fields.append(("engine_id", usm[0][1].hex()))
    fields.append(("boots", str(integer(usm[1][1]))))
    fields.append(("time", str(integer(usm[2][1]))))
    fields.append(("user", usm[3][1].decode("utf-8", "replace")))
    fields.append(("auth_params_length", str(len(usm[4][1]))))
    fields.append(("priv_params_length", str(len(usm[5][1]))))
    fields.append(("priv_params", usm[5][1].hex()))
    if parts[3][0] == 0x04:
        fields.append(("scoped", "encrypted"))
        return fields
    fields.append(("scoped", "plain"))
    scoped = children(parts[3][1])
    fields.append(("context_engine", scoped[0][1].hex()))
    pdu_fields(scoped[2][0], scoped[2][1], fields)
    return fields


def main():
    port = int(sys.argv[1])
    out_path = sys.argv[2]
    host = sys.argv[3] if len(sys.argv) > 3 else "127.0.0.1"
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    sock = socket.socket(family, socket.SOCK_DGRAM)
    sock.bind((host, port))
    print("ready %d" % sock.getsockname()[1], flush=True)
    while True:
        datagram, _ = sock.recvfrom(65535)
        try:
            fields = decode(datagram)
        except Exception as e:  # a datagram it cannot read is reported, not fatal
            fields = [("undecodable", repr(e))]
        with open(out_path, "a", encoding="utf-8") as out:
            out.write("\t".join("%s=%s" % kv for kv in fields) + "\n")


if __name__ == "__main__":
    main()
