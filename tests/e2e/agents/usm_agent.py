"""SNMPv3 agent for the end-to-end tests, for what Debian's snmpd lacks (3DES).

Usage: usm_agent.py PORT ENGINE_ID_HEX
Listens on 127.0.0.1:PORT only (0: a port the system picks) and answers GET for the system group as a
command responder. Users: u_<auth>_<priv> for every authentication protocol
with 3DES, plus the AES-192/256 variants of both key extensions with MD5 and
SHA-1 as a second opinion besides snmpd. Passwords as in snmpd-v3.conf.
Prints "ready PORT" with the port it got on standard output once it listens.
"""
import sys

from pysnmp.carrier.asyncore.dgram import udp
from pysnmp.entity import config, engine
from pysnmp.entity.rfc3413 import cmdrsp, context
from pysnmp.proto import rfc1902

port = int(sys.argv[1])
engine_id = bytes.fromhex(sys.argv[2])

snmp_engine = engine.SnmpEngine(snmpEngineID=rfc1902.OctetString(engine_id))
transport = udp.UdpTransport().openServerMode(('127.0.0.1', port))
config.addTransport(snmp_engine, udp.domainName, transport)

auths = {
    'md5': config.usmHMACMD5AuthProtocol,
    'sha': config.usmHMACSHAAuthProtocol,
    'sha224': config.usmHMAC128SHA224AuthProtocol,
    'sha256': config.usmHMAC192SHA256AuthProtocol,
    'sha384': config.usmHMAC256SHA384AuthProtocol,
    'sha512': config.usmHMAC384SHA512AuthProtocol,
}
users = [(a, '3des', config.usm3DESEDEPrivProtocol) for a in auths]
for a in ('md5', 'sha'):
    users += [
        (a, 'aes192', config.usmAesBlumenthalCfb192Protocol),
        (a, 'aes256', config.usmAesBlumenthalCfb256Protocol),
        (a, 'aes192c', config.usmAesCfb192Protocol),
        (a, 'aes256c', config.usmAesCfb256Protocol),
    ]
for a, p, proto in users:
    name = 'u_%s_%s' % (a, p)
    config.addV3User(snmp_engine, name, auths[a], 'auth-%s-pass' % a, proto, 'priv-%s-pass' % p)
    config.addVacmUser(snmp_engine, 3, name, 'authPriv', (1, 3, 6, 1, 2, 1, 1), (1, 3, 6, 1, 2, 1, 1))

snmp_context = context.SnmpContext(snmp_engine)
cmdrsp.GetCommandResponder(snmp_engine, snmp_context)
snmp_engine.transportDispatcher.jobStarted(1)
print('ready %d' % transport.socket.getsockname()[1], flush=True)
try:
    snmp_engine.transportDispatcher.runDispatcher()
finally:
    snmp_engine.transportDispatcher.closeDispatcher()
