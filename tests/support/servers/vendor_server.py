#!/usr/bin/env python3
"""A small HTTP server on 127.0.0.1 that stands in for the vendor's API server in tests.

Usage: vendor_server.py DIR [CERT KEY]

With CERT and KEY (PEM files) it speaks HTTPS instead of plain HTTP.

It listens on a free port of 127.0.0.1 and writes that port to DIR/port. Every request is
appended as one JSON line to DIR/records.jsonl (method, path with query, content type, content
length, body in base64) before it is answered. The answer for a path is chosen by the path's last
element (e.g. "getProductInfo") in DIR/answers.json, re-read for every request:

    {"getProductInfo": {"mode": "ok", "body": "{...}"}, "big": {"mode": "ok", "size": 100000}}

Modes: "ok" (200 with "body", or "size" bytes of "x" written in 8 pieces, or the bytes of the
file named by "file" written in 8 pieces), "stream" ("size" bytes made while they are sent, in
64 KiB pieces, with no length announced, so any size costs the server nothing), "500" (status 500 with the body), "silent"
(read the request, never answer), "redirect" (302 to "location"), "drip" (announce a long body, then one byte every "interval"
seconds, 0.2 by default). Paths without an entry get 200 "{}", except a signature file (a name
ending in ".sig"), which gets 404: an archive the test did not sign has none. The server ends when
its parent process does.
"""
import base64
import json
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

DIR = sys.argv[1]
RECORDS = os.path.join(DIR, "records.jsonl")
ANSWERS = os.path.join(DIR, "answers.json")
record_lock = threading.Lock()
stopping = threading.Event()


def answer_for(path):
    name = path.split("?", 1)[0].rstrip("/").rsplit("/", 1)[-1]
    try:
        with open(ANSWERS, encoding="utf-8") as f:
            answers = json.load(f)
    except (OSError, ValueError):
        answers = {}
    if name in answers:
        return answers[name]
    if name.endswith(".sig"):
        return {"mode": "404", "body": ""}
    return {"mode": "ok", "body": "{}"}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        record = {
            "method": self.command,
            "path": self.path,
            "content_type": self.headers.get("Content-Type"),
            "content_length": self.headers.get("Content-Length"),
            "body": base64.b64encode(body).decode("ascii"),
        }
        with record_lock, open(RECORDS, "a", encoding="utf-8") as f:
            f.write(json.dumps(record) + "\n")
        answer = answer_for(self.path)
        mode = answer.get("mode", "ok")
        if mode == "silent":
            stopping.wait(600)
            self.close_connection = True
            return
        if mode == "drip":
            self.send_response(200)
            self.send_header("Content-Length", "100000000")
            self.end_headers()
            try:
                while not stopping.is_set():
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(float(answer.get("interval", 0.2)))
            except OSError:
                pass
            self.close_connection = True
            return
        if mode == "redirect":
            self.send_response(302)
            self.send_header("Location", answer["location"])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if mode == "stream":
            size = int(answer["size"])
            self.send_response(200)
            self.send_header("Connection", "close")  # no length announced: ends when it closes
            self.end_headers()
            piece = b"x" * 65536
            sent = 0
            try:
                while sent < size and not stopping.is_set():
                    chunk = piece[:min(len(piece), size - sent)]
                    self.wfile.write(chunk)
                    sent += len(chunk)
            except OSError:
                pass
            self.close_connection = True
            return
        pieces = "size" in answer or "file" in answer
        if "file" in answer:
            with open(answer["file"], "rb") as f:
                payload = f.read()
        elif "size" in answer:
            payload = b"x" * int(answer["size"])
        else:
            payload = answer.get("body", "").encode("utf-8")
        self.send_response({"500": 500, "404": 404}.get(mode, 200))
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        try:
            if pieces:
                piece = max(1, len(payload) // 8)
                for start in range(0, len(payload), piece):
                    self.wfile.write(payload[start:start + piece])
                    self.wfile.flush()
                    time.sleep(0.05)
            else:
                self.wfile.write(payload)
        except OSError:
            pass

    do_GET = handle_any
    do_POST = handle_any


def watch_parent(parent):
    while os.getppid() == parent:
        time.sleep(0.5)
    stopping.set()
    os._exit(0)


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if len(sys.argv) >= 4:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
    tmp = os.path.join(DIR, "port.tmp")
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, os.path.join(DIR, "port"))
    server.serve_forever()


if __name__ == "__main__":
    main()
