#!/usr/bin/python3
"""The mail tests' SMTP server: aiosmtpd on 127.0.0.1, on a port the system picks.

Every event is one JSON line on standard output: first {"event": "listening", "port": N}, then "connect" for each
new connection, "auth" for each login attempt, "message" for each message taken (envelope, TLS and login state,
headers and the MIME parts decoded) and "refused" for each message answered with --refuse-data. The server ends
on SIGTERM and when its standard input closes, so it never outlives the test that started it.
"""

import argparse
import asyncio
import base64
import email
import email.policy
import json
import signal
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


def emit(event):
    sys.stdout.write(json.dumps(event) + "\n")
    sys.stdout.flush()


def b64(data):
    return base64.b64encode(data or b"").decode("ascii")


class Handler:
    def __init__(self, args):
        self.args = args

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.args.refuse_rcpt:
            return "552 5.2.2 Mailbox full"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        event = {
            "from": envelope.mail_from,
            "to": envelope.rcpt_tos,
            "tls": session.ssl is not None,
            "login": session.login_data.decode() if isinstance(session.login_data, bytes) else session.login_data,
            "raw": b64(raw),
        }
        if self.args.refuse_data:
            event["event"] = "refused"
            emit(event)
            return self.args.refuse_data
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        event["event"] = "message"
        event["headers"] = [[k, str(v)] for k, v in msg.items()]
        event["subject"] = str(msg.get("subject", ""))
        # What Python's parser found wrong: in the MIME tree, and in each header as parsed.
        defects = [repr(d) for part in msg.walk() for d in part.defects]
        for part in msg.walk():
            for key, value in part.items():
                defects += ["%s: %r" % (key, d) for d in getattr(value, "defects", ())]
        event["defects"] = defects
        parts = []
        for part in msg.walk():
            if part.is_multipart():
                continue
            parts.append({
                "type": part.get_content_type(),
                "charset": part.get_content_charset(),
                "filename": part.get_filename(),
                "encoding": part.get("content-transfer-encoding", ""),
                "disposition": part.get_content_disposition(),
                "data": b64(part.get_payload(decode=True)),
            })
        event["parts"] = parts
        emit(event)
        return "250 OK"


class Server(SMTP):
    def connection_made(self, transport):
        # STARTTLS makes a second transport on the same connection; only a new connection counts.
        if self._original_transport is None and self.transport is None:
            emit({"event": "connect"})
        super().connection_made(transport)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--login")
    parser.add_argument("--password")
    parser.add_argument("--refuse-data")
    parser.add_argument("--refuse-rcpt", action="append", default=[])
    args = parser.parse_args()

    tls_context = None
    if args.cert:
        tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls_context.load_cert_chain(args.cert, args.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode(errors="replace")
        password = auth_data.password.decode(errors="replace")
        emit({"event": "auth", "mechanism": mechanism, "login": login, "password": password,
              "tls": session.ssl is not None})
        ok = login == args.login and password == args.password
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    handler = Handler(args)

    def factory():
        return Server(handler,
                      hostname="testsmtp",
                      tls_context=tls_context,
                      require_starttls=tls_context is not None,
                      auth_require_tls=tls_context is not None,
                      authenticator=authenticator if args.login else None)

    async def serve():
        loop = asyncio.get_running_loop()
        stop = loop.create_future()

        def end():
            if not stop.done():
                stop.set_result(None)

        loop.add_signal_handler(signal.SIGTERM, end)
        loop.add_reader(sys.stdin.fileno(), lambda: end() if not sys.stdin.buffer.read1(4096) else None)
        server = await loop.create_server(factory, host="127.0.0.1", port=0)
        emit({"event": "listening", "port": server.sockets[0].getsockname()[1]})
        await stop
        server.close()

    asyncio.run(serve())


if __name__ == "__main__":
    main()
