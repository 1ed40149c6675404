#!/usr/bin/env python3
"""Local stand-in for the maker's, the partners' and the platform vendor's
services, on loopback over HTTPS with a throw-away certificate authority.

    corvane_standin.py --state-dir DIR [--port N] [--entrance-code CODE]
                       [--latest-version TEXT] [--parent-pid PID]
    corvane_standin.py --print-env DIR

Standard library only; certificates are made with the openssl tool.
See docs/standin.md for the routes, the record and scripting.
"""
import argparse
import copy
import json
import os
import re
import secrets
import shlex
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
MODELS_FILE = os.path.join(HERE, "models.json")

# Bounds for what one request may make us hold or wait for.
MAX_BODY = 16 * 1024 * 1024
MAX_DELAY = 120.0
# A scripted body may be padded to this size (streamed, never held whole),
# and trickle at most one byte per this many seconds.
MAX_PAD = 1024 * 1024 * 1024
MAX_TRICKLE = 60.0
MAX_RECORD = 20000

# Service error codes used by the login.
RESULT_PARAMETERS = -1
RESULT_ENTRANCE_EXPIRED = -20


# --------------------------------------------------------------------------
# Certificates

def _openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_certificates(state_dir, names="IP:127.0.0.1,DNS:localhost"):
    """A CA and a server certificate for the given names signed by it."""
    ca_key = os.path.join(state_dir, "ca.key")
    ca_pem = os.path.join(state_dir, "ca.pem")
    key = os.path.join(state_dir, "server.key")
    csr = os.path.join(state_dir, "server.csr")
    pem = os.path.join(state_dir, "server.pem")
    ext = os.path.join(state_dir, "server.ext")
    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1"]
    _openssl("req", "-x509", *curve, "-nodes", "-keyout", ca_key, "-out", ca_pem,
             "-days", "7", "-subj", "/O=Corvane stand-in/CN=Corvane stand-in CA",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    _openssl("req", "-new", *curve, "-nodes", "-keyout", key, "-out", csr,
             "-subj", "/O=Corvane stand-in/CN=Corvane stand-in server")
    with open(ext, "w") as f:
        f.write("basicConstraints=critical,CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n"
                "subjectAltName=%s\n" % names)
    _openssl("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key,
             "-CAcreateserial", "-out", pem, "-days", "7", "-sha256", "-extfile", ext)
    os.chmod(ca_key, 0o600)
    os.chmod(key, 0o600)
    return ca_pem, pem, key


# --------------------------------------------------------------------------
# Request bodies

class MalformedForm(ValueError):
    """A form body the exam service would not read."""


# The exam service's form routes, read strictly: the client must send what the
# service reads, and a wrong encoding must fail loudly.
STRICT_FORM_PREFIX = "/api/app/"
# Bytes that may stand unescaped in a strict form body: letters, digits,
# "-._~/?" and the "%", "=" and "&" of the format itself.
_FORM_BYTES = frozenset(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/?%=&")
_HEX = frozenset(b"0123456789ABCDEFabcdef")
_NAME = re.compile(r"\A([^\[\]]+)((?:\[[^\[\]]*\])*)\Z")
# Fields the service reads as nested pairs, and text fields that may hold JSON.
NESTED_FIELDS = frozenset(["DEVICE_INFO", "EXTRA_INFO", "SERIAL_INFO", "PC_DEVICES_INFO",
                           "DISK_INFO", "EXAM_ITEMS", "EXAM_EXTRAS"])
JSON_TEXT_FIELDS = frozenset(["EXAM_LOG_JSON", "CRASH_LOG", "CRASH_MSG"])


def _split_name(name):
    """'A[b][]' -> ['A', 'b', '']; MalformedForm when the brackets do not pair."""
    m = _NAME.match(name)
    if not m:
        raise MalformedForm("malformed field name %r" % name)
    return [m.group(1)] + re.findall(r"\[([^\[\]]*)\]", m.group(2))


def _has_path(container, keys):
    for key in keys:
        if key == "":
            return True
        if not isinstance(container, dict) or key not in container:
            return False
        container = container[key]
    return True


def _insert(container, keys, value, name):
    """Bracket names into nested data the way form-reading web frameworks do:
    name[key] is a dictionary entry, name[] appends to a list, and name[][key]
    fills the list's last dictionary until that key comes round again."""
    head, rest = keys[0], keys[1:]
    if not rest:
        if isinstance(container.get(head), (dict, list)):
            raise MalformedForm("%r is both nested pairs and a value" % name)
        container[head] = value   # a repeated plain name: the last one counts
        return
    want = list if rest[0] == "" else dict
    current = container.setdefault(head, want())
    if not isinstance(current, want):
        raise MalformedForm("%r does not fit the fields sent before it" % name)
    if want is dict:
        _insert(current, rest, value, name)
    else:
        _into_list(current, rest[1:], value, name)


def _into_list(items, child, value, name):
    if not child:
        items.append(value)
    elif child[0] == "":
        items.append([])
        _into_list(items[-1], child[1:], value, name)
    elif items and isinstance(items[-1], dict) and not _has_path(items[-1], child):
        _insert(items[-1], child, value, name)
    else:
        items.append({})
        _insert(items[-1], child, value, name)


def _unquote(text, what):
    try:
        return urllib.parse.unquote_to_bytes(text).decode("utf-8")
    except UnicodeDecodeError:
        raise MalformedForm("%s is not UTF-8 once unescaped" % what) from None


def decode_form(raw):
    """A form body read the exam service's way; MalformedForm says why not."""
    for i, byte in enumerate(raw):
        if byte not in _FORM_BYTES:
            raise MalformedForm("unescaped %r at byte %d" % (chr(byte), i))
        if byte == 0x25 and not (i + 2 < len(raw) and raw[i + 1] in _HEX and raw[i + 2] in _HEX):
            raise MalformedForm("a %% at byte %d starts no escape" % i)
    form = {}
    if not raw:
        return form
    for piece in raw.decode("ascii").split("&"):
        if not piece:
            raise MalformedForm("an empty pair")
        name, eq, value = piece.partition("=")
        name = _unquote(name, "a field name")
        if not name:
            raise MalformedForm("a pair without a name")
        _insert(form, _split_name(name), _unquote(value, "the value of %r" % name) if eq else None, name)
    for name, value in form.items():
        if isinstance(value, (dict, list)) or value is None:
            continue
        if name in NESTED_FIELDS:
            raise MalformedForm("%s holds text where nested pairs are expected" % name)
        if name not in JSON_TEXT_FIELDS and value.strip()[:1] in ("[", "{"):
            try:
                parsed = json.loads(value)
            except ValueError:
                continue
            if isinstance(parsed, (list, dict)):
                raise MalformedForm("%s holds JSON text where nested pairs are expected" % name)
    return form


def decode_form_lenient(text):
    """Forms from web pages (partner routes): plain pairs, "+" as a space."""
    return {k: v for k, v in urllib.parse.parse_qsl(text, keep_blank_values=True)}


# --------------------------------------------------------------------------
# Shared state: the record, the scripts, the issued tokens

class State:
    def __init__(self, models, entrance_code, latest_version):
        self.lock = threading.Lock()
        self.requests = []
        self.scripts = []
        self.tokens = set()
        self.models = models
        self.entrance_code = entrance_code
        self.latest_version = latest_version
        self.base = ""
        # Simulated network round trip (seconds): a new connection costs two
        # (TCP and TLS handshakes), every reply one. 0: loopback speed.
        self.latency = 0.0
        self.connections = 0
        self.accepted = []
        self.recycle = RecycleState()
        # A service away for a while: {"until", "how", "prefixes"} or None.
        self.outage = None
        # Query strings of /quarrow/recycle/replace asked for since the last reset.
        self.replaced = set()

    def new_connection(self):
        with self.lock:
            self.connections += 1
            self.accepted.append({"connection": self.connections, "time": time.time()})
            del self.accepted[:-MAX_RECORD]
            return self.connections, self.latency

    def record(self, entry):
        with self.lock:
            self.requests.append(entry)
            del self.requests[:-MAX_RECORD]

    def listed(self, path=None):
        with self.lock:
            # Copies: a reply still going on adds to its entry.
            return [dict(r) for r in self.requests if path is None or r["path"] == path]

    def reset(self):
        with self.lock:
            self.requests.clear()
            self.scripts.clear()
            self.latency = 0.0
            self.accepted.clear()
            self.recycle = RecycleState()
            self.outage = None
            self.replaced.clear()

    def outage_for(self, path):
        """How a request to path is turned away now ("refuse", "drop", "hold") and until when, or None."""
        with self.lock:
            o = self.outage
            if o is None or time.time() >= o["until"]:
                self.outage = None
                return None
            return (o["how"], o["until"]) if any(path.startswith(p) for p in o["prefixes"]) else None

    def first_replace(self, query_string):
        """Whether this is the first request of /quarrow/recycle/replace with this query since the reset."""
        with self.lock:
            first = query_string not in self.replaced
            self.replaced.add(query_string)
            return first

    def add_script(self, rule):
        with self.lock:
            self.scripts.append(rule)

    def take_script(self, method, path):
        """First unused rule for the path (and method), first in first out."""
        with self.lock:
            for rule in self.scripts:
                if rule["path"] != path:
                    continue
                if rule.get("method") and rule["method"].upper() != method:
                    continue
                left = rule.get("times")
                if left is not None:
                    if left <= 0:
                        continue
                    rule["times"] = left - 1
                return dict(rule)
        return None


def validate_rule(rule):
    if not isinstance(rule, dict) or not isinstance(rule.get("path"), str) \
            or not rule["path"].startswith("/"):
        return "a rule needs a \"path\" starting with /"
    if "status" in rule and not (isinstance(rule["status"], int) and 100 <= rule["status"] <= 599):
        return "\"status\" must be an HTTP status code"
    if "times" in rule and not (isinstance(rule["times"], int) and rule["times"] >= 0):
        return "\"times\" must be a whole number"
    if "delay" in rule and not (isinstance(rule["delay"], (int, float))
                                and 0 <= rule["delay"] <= MAX_DELAY):
        return "\"delay\" must be 0 to %d seconds" % MAX_DELAY
    if "raw" in rule and not isinstance(rule["raw"], str):
        return "\"raw\" must be text"
    if "length" in rule and not (isinstance(rule["length"], int) and not isinstance(rule["length"], bool)
                                 and rule["length"] >= -1):
        return "\"length\" must be a whole number of bytes, or -1 for none"
    if "pad" in rule and not (isinstance(rule["pad"], int) and not isinstance(rule["pad"], bool)
                              and 0 <= rule["pad"] <= MAX_PAD):
        return "\"pad\" must be 0 to %d bytes" % MAX_PAD
    if "trickle" in rule and not (isinstance(rule["trickle"], (int, float)) and not isinstance(rule["trickle"], bool)
                                  and 0 < rule["trickle"] <= MAX_TRICKLE):
        return "\"trickle\" must be more than 0 and at most %d seconds" % MAX_TRICKLE
    if "close" in rule and any(k in rule for k in ("length", "pad", "trickle")):
        return "\"close\" sends no reply: \"length\", \"pad\" and \"trickle\" shape one"
    if "headers" in rule and not isinstance(rule["headers"], dict):
        return "\"headers\" must be an object"
    if "method" in rule and not isinstance(rule["method"], str):
        return "\"method\" must be text"
    if "version" in rule and not (isinstance(rule["version"], str) and re.fullmatch(r"HTTP/[0-9.]+", rule["version"])):
        return "\"version\" must be HTTP/ and a version"
    return None


# --------------------------------------------------------------------------
# The recycling partner (JSON routes under /pelmora/, the agreement download
# under /pelmora-docs/), read as strictly as its service reads them.

RECYCLE_DATA = "/pelmora/app/notebook/post/recycle/data"
RECYCLE_PICTURES = "/pelmora/app/api/post_idcard_picture_pelmora_watermark"
RECYCLE_PRINT_CODE = "/pelmora/app/notebook/get/print/code"
RECYCLE_VISUAL = "/pelmora/app/notebook/get/visual/result"
RECYCLE_EXPORT = "/pelmora-docs/prints/export"
RECYCLE_JSON_ROUTES = (RECYCLE_DATA, RECYCLE_PICTURES, RECYCLE_PRINT_CODE, RECYCLE_VISUAL)
# A store code the partner does not know.
REFUSED_STORE_CODE = "0000"
JPEG_DATA_URL = "data:image/jpeg;base64,"
_BASE64 = re.compile(r"\A[A-Za-z0-9+/]*={0,2}\Z")


class RecycleState:
    """What the partner remembers between requests (cleared by reset)."""

    def __init__(self):
        self.orders = 0
        self.profile = False   # a profile was accepted
        self.sms_code = None   # the last code sent
        self.print_codes = set()


def _is_text(v):
    return isinstance(v, str)


def _is_id(v):
    return (isinstance(v, str) and v != "") or (isinstance(v, (int, float)) and not isinstance(v, bool))


def _is_int_list(v):
    return isinstance(v, list) and all(isinstance(x, int) and not isinstance(x, bool) for x in v)


def _jpeg_data_url(v):
    if not isinstance(v, str) or not v.startswith(JPEG_DATA_URL):
        return "not a JPEG data URL"
    text = v[len(JPEG_DATA_URL):]
    if not text or len(text) % 4 or not _BASE64.match(text):
        return "not standard Base64 without line breaks"
    import base64
    data = base64.b64decode(text)
    if not data.startswith(b"\xff\xd8\xff"):
        return "not JPEG data"
    return None


# Key -> check per request kind; every key must be there and no other.
RECYCLE_BODIES = {
    "enter_store_code": {
        "actionCode": _is_text, "model": _is_text, "serial": _is_text, "ram": _is_text,
        "app_version": _is_text, "market_name": _is_text, "store_code": _is_text,
        "capacity": lambda v: v is None or (isinstance(v, (int, float)) and not isinstance(v, bool)),
        "pass": _is_int_list, "exams": _is_int_list, "undone": _is_int_list, "unsupport": _is_int_list,
    },
    "profile": {
        "actionCode": _is_text, "username": _is_text, "phone": _is_text, "email": _is_text,
        "address": _is_text, "ssn": _is_text,
        "gender": lambda v: v == "M", "birth": lambda v: v == "",
    },
    "send_sms_code": {"actionCode": _is_text},
    "verify_code": {"actionCode": _is_text, "sms_code": _is_text},
}
RECYCLE_OTHER_BODIES = {
    RECYCLE_PICTURES: {
        "api_recycleId": _is_id, "user_id": _is_id,
        "front_pic": lambda v: _jpeg_data_url(v) is None, "back_pic": lambda v: _jpeg_data_url(v) is None,
        "fpic_orient": lambda v: v == 0 and not isinstance(v, bool),
        "bpic_orient": lambda v: v == 0 and not isinstance(v, bool),
    },
    RECYCLE_PRINT_CODE: {"order_id": _is_id, "user_id": _is_id},
    RECYCLE_VISUAL: {"order_id": lambda v: v == -1},
}


def _check_keys(body, checks):
    missing = sorted(set(checks) - set(body))
    extra = sorted(set(body) - set(checks))
    if missing or extra:
        return "keys missing %s, not expected %s" % (missing, extra)
    for key, check in checks.items():
        if not check(body[key]):
            if key in ("front_pic", "back_pic"):
                return "%r: %s" % (key, _jpeg_data_url(body[key]))
            return "%r has an unexpected value or type" % key
    return None


def recycle_error(method, path, headers, raw, decoded):
    """Why the recycling partner would not read this request (None: it would)."""
    if method != "POST":
        return "the partner takes POST only"
    ctype = headers.get("Content-Type", "").split(";")[0].strip().lower()
    if path == RECYCLE_EXPORT:
        if ctype != "application/x-www-form-urlencoded":
            return "the export reads a form body, not %r" % (ctype or "none")
        try:
            pairs = decode_form(raw)
        except MalformedForm as e:
            return str(e)
        if set(pairs) != {"print_code"} or raw.count(b"&") or not isinstance(pairs["print_code"], str) \
                or not pairs["print_code"]:
            return "the export reads one field, print_code"
        decoded["form"] = pairs
        return None
    if ctype != "application/json":
        return "the partner reads JSON bodies, not %r" % (ctype or "none")
    if headers.get("Accept", "").strip().lower() != "application/json":
        return "the partner answers clients that accept application/json"
    body = decoded.get("json")
    if not isinstance(body, dict):
        return "the body is not a JSON object"
    if path == RECYCLE_DATA:
        action = body.get("actionCode")
        if action not in RECYCLE_BODIES:
            return "unknown actionCode %r" % (action,)
        return _check_keys(body, RECYCLE_BODIES[action])
    return _check_keys(body, RECYCLE_OTHER_BODIES[path])


def recycle_reply(state, path, decoded, entry):
    """(status, content type, body, headers) of the partner's default answer."""
    r = state.recycle
    if path == RECYCLE_EXPORT:
        code = decoded["form"]["print_code"]
        with state.lock:
            known = code in r.print_codes
        if not known:
            return 404, "application/json", json.dumps({"error": "no such print code"}), {}
        pdf = ("%%PDF-1.4\n%% Recycling agreement %s\n%%%%EOF\n" % code).encode()
        return 200, "application/pdf", pdf, {
            "Content-Disposition": "attachment; filename=\"agreement-%s.pdf\"" % code}
    body = decoded["json"]
    result = {"result": 0}
    with state.lock:
        if path == RECYCLE_DATA:
            action = body["actionCode"]
            if action == "enter_store_code":
                if body["store_code"] == REFUSED_STORE_CODE:
                    result = {"result": -1}
                else:
                    r.orders += 1
                    result = {"result": 0, "order_id": 70000 + r.orders,
                              "user_id": "u-%s" % secrets.token_hex(4), "price": 15800}
            elif action == "profile":
                r.profile = True
            elif action == "send_sms_code":
                if not r.profile:
                    result = {"result": -1}
                else:
                    r.sms_code = "%06d" % secrets.randbelow(1000000)
                    entry["sms_code_sent"] = r.sms_code
            elif action == "verify_code":
                ok = r.sms_code is not None and body["sms_code"] == r.sms_code
                result = {"result": 0 if ok else -1}
        elif path == RECYCLE_PRINT_CODE:
            code = "P%s" % secrets.token_hex(5).upper()
            r.print_codes.add(code)
            result = {"result": 0, "print_code": code}
        elif path == RECYCLE_VISUAL:
            result = {"result": 0, "visual_exam": [77, 95, 73, 85, 87]}
    return 200, "application/json", json.dumps(result), {}


# --------------------------------------------------------------------------
# Default replies

def _html(title, body):
    # The empty icon keeps browsers from asking for /favicon.ico.
    return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><link rel=\"icon\" href=\"data:,\">"
            "<title>%s</title></head>"
            "<body><h1>%s</h1>%s</body></html>" % (title, title, body))


def login_reply(state, form):
    if form.get("ENTRANCE_CODE") != state.entrance_code:
        return {"RESULT": RESULT_ENTRANCE_EXPIRED}
    if not isinstance(form.get("IMEI"), str) or not form["IMEI"].strip():
        return {"RESULT": RESULT_PARAMETERS}
    info = form.get("DEVICE_INFO")
    model_id = info.get("PRODUCT_TYPE", "") if isinstance(info, dict) else ""
    models = state.models["models"]
    model = copy.deepcopy(models.get(model_id, models["default"]))
    config = model.get("EXAM_CONFIG", copy.deepcopy(state.models["EXAM_CONFIG"]))
    for rules in config.values():
        for key, value in rules.items():
            if isinstance(value, str):
                rules[key] = value.replace("{base}", state.base)
    token = secrets.token_hex(16)
    with state.lock:
        state.tokens.add(token)
    return {
        "RESULT": 0,
        "EXAM_TOKEN": token,
        "MACBOOK_INFO": model["MACBOOK_INFO"],
        "EXAM_RULE": {"EXAM_AUTO_ITEMS": model["EXAM_AUTO_ITEMS"],
                      "EXAM_MANUAL_ITEMS": model["EXAM_MANUAL_ITEMS"]},
        "EXAM_CONFIG": config,
    }


def product_name_reply(state, query):
    code = query.get("cc", [""])[-1]
    name = state.models["productNames"].get(code)
    if name is None:
        return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><error>"
                "no product for this code</error></root>")
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><name>%s</name>"
            "<configCode>%s</configCode><locale>en_US</locale></root>" % (code, name))


def other_origin(state):
    """The same server under another origin: another host name for loopback."""
    return state.base.replace("127.0.0.1", "localhost", 1)


def partner_markers(state, order="0"):
    """The partner's navigation markers, as its pages use them."""
    end = "%ssite/thanks?order=%s&lang=zh-TW" % (state.base, order)
    return {
        "start": "%squarrow/api/recycle/start?action=start_exam&access_token=%s&refresh_token=%s" % (
            state.base, secrets.token_hex(12), secrets.token_hex(12)),
        "back": "%squarrow/recycle/back?action=backto_corvane" % state.base,
        "end": "quarrow://?action=end&url=" + urllib.parse.quote(end, safe=""),
    }


def partner_page(state, path, query):
    """The partner's trade-in pages, or None for a plain page."""
    if path == "/quarrow/recycle/order":
        order = query.get("order_id", ["0"])[-1]
        m = partner_markers(state, order)
        elsewhere = "%selsewhere/page?next=action=backto_corvane" % other_origin(state)
        # image=PATH adds an image from that path (script it slow to test a
        # page whose document arrived long before its images).
        image = query.get("image", [""])[-1]
        image_tag = ("<p><img id=\"image\" alt=\"\" src=\"%s\"></p>" % html_escape(image)) if image else ""
        return _html("Quarrow trade-in", (
            "<p>Order %s</p>"
            "<p><a id=\"back\" href=\"%s\">Back to Corvane</a></p>"
            "<p><a id=\"end\" href=\"%s\">Finish</a></p>"
            "<p><a id=\"elsewhere\" href=\"%s\">Elsewhere</a></p>%s") % (
                html_escape(order), html_escape(m["back"]), html_escape(m["end"]), html_escape(elsewhere),
                image_tag))
    if path == "/quarrow/recycle/attack":
        # A frame of another origin (top left, 600 x 300) that, once clicked,
        # sends the top window to markers in turn: step=location:KEY sets
        # top.location, step=form:KEY posts a form to _top (KEY: start, back,
        # end). Below it the partner's own links to the same markers. The
        # title says when the frame is ready for the click.
        m = partner_markers(state)
        steps = []
        for step in query.get("step", []):
            how, _, key = step.partition(":")
            if how in ("location", "form") and key in m:
                steps.append("%s:%s" % (how, m[key]))
        frame = "%selsewhere/attack?%s" % (other_origin(state), urllib.parse.urlencode(
            [("step", st) for st in steps]))
        return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><link rel=\"icon\" href=\"data:,\">"
                "<title>Quarrow attack</title><style>body{margin:0}</style><script>"
                "addEventListener(\"message\", function (e) {"
                " if (e.origin + \"/\" === %s && e.data === \"ready\") document.title = \"Quarrow attack ready\";"
                "});</script></head><body>"
                "<iframe id=\"frame\" src=\"%s\" style=\"border:0;width:600px;height:300px;display:block\">"
                "</iframe><p><a id=\"start\" href=\"%s\">Start exam</a></p>"
                "<p><a id=\"back\" href=\"%s\">Back to Corvane</a></p>"
                "<p><a id=\"end\" href=\"%s\">Finish</a></p></body></html>") % (
                    json.dumps(other_origin(state)), html_escape(frame), html_escape(m["start"]),
                    html_escape(m["back"]), html_escape(m["end"]))
    if path == "/quarrow/recycle/frames":
        # A frame of another origin navigates itself to each marker; the
        # title says when every frame has had its turn.
        m = partner_markers(state)
        frames = "".join(
            "<iframe src=\"%selsewhere/frame?to=%s\"></iframe>" % (
                other_origin(state), urllib.parse.quote(m[k], safe=""))
            for k in ("start", "back", "end"))
        script = ("<script>window.addEventListener('load', function () {"
                  " setTimeout(function () { document.title = 'frames-done'; }, 2000); });</script>")
        return _html("Quarrow frames", frames + script)
    return None


def other_site_page(path, query):
    if path == "/elsewhere/attack":
        # One click (a user activation, which a frame needs to move the top
        # window) starts the steps, 400 ms apart; the title counts them.
        steps = [st.split(":", 1) for st in query.get("step", []) if ":" in st]
        return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><link rel=\"icon\" href=\"data:,\">"
                "<title>Attack</title><style>body{margin:0}button{width:600px;height:300px}</style></head><body>"
                "<button id=\"go\">Continue</button><script>"
                "var steps = %s;"
                "function run(i) {"
                " if (i >= steps.length) return;"
                " document.title = 'step ' + (i + 1);"
                " if (steps[i][0] === 'form') {"
                "  var f = document.createElement('form'); f.method = 'POST'; f.target = '_top';"
                "  f.action = steps[i][1]; document.body.appendChild(f); f.submit();"
                " } else { top.location.href = steps[i][1]; }"
                " setTimeout(function () { run(i + 1); }, 400);"
                "}"
                "document.getElementById('go').addEventListener('click', function () { run(0); });"
                "parent.postMessage('ready', '*');"
                "</script></body></html>") % json.dumps(steps)
    if path == "/elsewhere/top":
        # Sends the top window away as soon as the frame's script runs, while
        # the page around it may still be loading.
        target = json.dumps(query["to"][0])
        move = ("top.location.replace(%s);" if query["how"][0] == "replace" else "top.location.href = %s;") % target
        return _html("Frame", "<script>%s</script>" % move)
    if path == "/elsewhere/frame":
        target = query.get("to", [""])[-1]
        return _html("Frame", "<script>window.addEventListener('load', function () {"
                              " setTimeout(function () { window.location.href = %s; }, 100); });</script>"
                     % json.dumps(target))
    return _html("Elsewhere", "<p>Another site.</p>")


# 302 answers, one for each origin: the partner's own and the other site's.
REDIRECT_ROUTES = {"/quarrow/recycle/redirect": "127.0.0.1", "/elsewhere/redirect": "localhost"}


def redirect_error(state, method, path, query, headers):
    """Why a request to a redirect route is not one it answers, or None."""
    if method != "GET":
        return "a redirect is asked with GET, not %s" % method
    host = headers.get("Host", "").rsplit(":", 1)[0]
    if host != REDIRECT_ROUTES[path]:
        return "%s answers on the host %s only, not %r" % (path, REDIRECT_ROUTES[path], host)
    targets = query.get("to", [])
    if set(query) != {"to"} or len(targets) != 1:
        return "the one query field is \"to\", given once"
    target = urllib.parse.urlsplit(targets[0])
    if target.scheme not in ("https", "quarrow") or (target.scheme == "https" and not target.netloc):
        return "\"to\" is an absolute https or quarrow address"
    return None


def top_frame_error(method, query):
    """Why a request to /elsewhere/top is not one it answers, or None."""
    if method != "GET":
        return "/elsewhere/top is asked with GET, not %s" % method
    if set(query) != {"to", "how"} or len(query["to"]) != 1 or len(query["how"]) != 1:
        return "the query fields are \"to\" and \"how\", each given once"
    if query["how"][0] not in ("location", "replace"):
        return "\"how\" is location or replace"
    target = urllib.parse.urlsplit(query["to"][0])
    if target.scheme not in ("https", "quarrow") or (target.scheme == "https" and not target.netloc):
        return "\"to\" is an absolute https or quarrow address"
    return None


REPLACE_ROUTE = "/quarrow/recycle/replace"
# How the partner's page replaces itself with a new document at its own address.
REPLACE_WAYS = {
    "reload": "<script>location.reload();</script>",
    "href": "<script>location.href = location.href;</script>",
    "replace": "<script>location.replace(location.href);</script>",
    "assign": "<script>location.assign(location.href);</script>",
    # Once the first document has loaded: a history move asked while it still
    # loads may be dropped by the engine under load, and the page then never replaces itself.
    "go": "<script>addEventListener(\"load\", function () { history.go(0); });</script>",
    "meta": "<meta http-equiv=\"refresh\" content=\"0\">",
    "form": ("<form method=\"POST\" action=\"\"><input type=\"hidden\" name=\"step\" value=\"again\"></form>"
             "<script>document.forms[0].submit();</script>"),
}


# How the new document moves its own address by the history API as its first
# script runs: to a new query, or to a fragment only.
REPLACE_HISTORY = {
    "query": "<script>history.replaceState(null, \"\", location.pathname + \"?s=2\");</script>",
    "fragment": "<script>history.replaceState(null, \"\", location.pathname + location.search + \"#s=2\");</script>",
}


def replace_error(method, query, decoded):
    """Why a request to /quarrow/recycle/replace is not one it answers, or None."""
    fields = set(query)
    if any(len(v) != 1 for v in query.values()):
        return "each query field is given once"
    if not ({"how"} <= fields <= {"how", "frame", "to", "image", "hist"}) or len(fields & {"frame", "to"}) != 1:
        return ("the query fields are \"how\", one of \"frame\" and \"to\", and an optional \"image\""
                " and \"hist\"")
    if "hist" in query and query["hist"][0] not in REPLACE_HISTORY:
        return "\"hist\" is one of %s" % ", ".join(sorted(REPLACE_HISTORY))
    how = query["how"][0]
    if how not in REPLACE_WAYS:
        return "\"how\" is one of %s" % ", ".join(sorted(REPLACE_WAYS))
    if "frame" in query:
        frame = urllib.parse.urlsplit(query["frame"][0])
        if not ((frame.scheme == "https" and frame.netloc) or frame.scheme == "data"):
            return "\"frame\" is an absolute https or data: address"
    else:
        to = urllib.parse.urlsplit(query["to"][0])
        if to.scheme not in ("https", "quarrow") or (to.scheme == "https" and not to.netloc):
            return "\"to\" is an absolute https or quarrow address"
    if "image" in query and not query["image"][0].startswith("/quarrow/"):
        return "\"image\" is a path under /quarrow/"
    if method == "POST":
        if how != "form":
            return "only the form way posts to /quarrow/recycle/replace"
        if decoded.get("form") != {"step": "again"}:
            return "the page's own form posts step=again, nothing else"
    elif method != "GET":
        return "/quarrow/recycle/replace is asked with GET, or POST by its own form, not %s" % method
    return None


def replace_page(state, method, query_string, query):
    """The page that replaces itself at its own address, then the document that replaced it."""
    how = query["how"][0]
    replaced = method == "POST" if how == "form" else not state.first_replace(query_string)
    if not replaced:
        return _html("Replacing", "<p>Partner</p>" + REPLACE_WAYS[how])
    hist = REPLACE_HISTORY[query["hist"][0]] if "hist" in query else ""
    image = ("<img alt=\"\" src=\"%s\">" % html_escape(query["image"][0])) if "image" in query else ""
    if "frame" in query:
        inner = "<iframe src=\"%s\"></iframe>" % html_escape(query["frame"][0])
    else:
        inner = "<script>location.href = %s;</script>" % json.dumps(query["to"][0]).replace("</", "<\\/")
    return _html("Replaced", hist + "<p>Partner</p>" + image + inner)


def html_escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace("\"", "&quot;"))


def default_reply(state, method, path, query, decoded):
    """(status, content type, body text) for a request no script answered."""
    ok = (200, "application/json", json.dumps({"RESULT": 0}))
    form = decoded.get("form") or {}
    if path == "/update/corvane/osx/version" and method == "GET":
        return 200, "text/plain; charset=utf-8", state.latest_version
    if path == "/api/app/exam/start" and method == "POST":
        return 200, "application/json", json.dumps(login_reply(state, form))
    if path in ("/api/app/exam/update", "/api/app/exam/log/upload", "/api/app/exam/end",
                "/api/app/crash", "/api/tindrel/exam/rank/custom") and method == "POST":
        return ok
    if path == "/logger/api/upload_log" and method == "POST":
        return ok
    if path == "/quarrow/api/recycle/check" and method in ("GET", "POST"):
        return 200, "application/json", json.dumps({"result": 0})
    if path == "/quarrow/api/recycle/nb/pricing" and method == "POST":
        order = secrets.token_hex(8)
        return 200, "application/json", json.dumps({
            "result": 0, "price": 12800, "order_id": order,
            "callback_url": "%squarrow/recycle/order?order_id=%s" % (state.base, order)})
    if path == "/quarrow/api/recycle/login" and method == "GET":
        start = partner_markers(state)["start"]
        return 200, "text/html; charset=utf-8", _html(
            "Quarrow sign-in", "<p><a id=\"start\" href=\"%s\">Start exam</a></p>" % html_escape(start))
    if path.startswith("/quarrow/") and method == "GET":
        page = partner_page(state, path, query)
        if page is not None:
            return 200, "text/html; charset=utf-8", page
        return 200, "text/html; charset=utf-8", _html("Quarrow", "<p>Trade-in page.</p>")
    if path.startswith("/elsewhere/") and method == "GET":
        return 200, "text/html; charset=utf-8", other_site_page(path, query)
    if path.startswith("/pelmora/"):
        return 200, "application/json", json.dumps({"result": 0})
    if path.startswith("/portal/") and method == "GET":
        return 200, "text/html; charset=utf-8", _html("Exam result", "<p>Result page.</p>")
    if path in ("/vendor/sp/product", "/vendor/product-name") and method in ("GET", "POST"):
        return 200, "text/xml; charset=utf-8", product_name_reply(state, query)
    if path.startswith("/vendor/coverage") and method in ("GET", "POST"):
        return 200, "text/html; charset=utf-8", _html("Check coverage",
                                                      "<form><input name=\"sn\"></form>")
    if path.startswith("/site/") or path == "/site":
        return 200, "text/html; charset=utf-8", _html("Corvane", "<p>Product site.</p>")
    return 404, "application/json", json.dumps({"error": "no such route", "path": path})


# --------------------------------------------------------------------------
# HTTP

class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "CorvaneStandIn/1.0"
    timeout = 120  # an idle kept-alive connection frees its thread after this
    # As web servers do: a reply's header and body writes leave at once rather
    # than waiting for the client's delayed acknowledgement (about 40 ms).
    disable_nagle_algorithm = True
    state = None  # set by serve()

    def log_message(self, fmt, *args):
        pass

    def handle(self):
        # One call per connection; its requests follow in handle_one_request.
        self.connection_id, latency = self.state.new_connection()
        if latency > 0:
            time.sleep(2 * latency)
        super().handle()

    def _send(self, status, content_type, body, headers=None):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        if content_type:
            self.send_header("Content-Type", content_type)
        for k, v in (headers or {}).items():
            self.send_header(str(k), str(v))
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def _read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            chunks, total = [], 0
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    break
                total += size
                if total > MAX_BODY:
                    raise ValueError("body too large")
                chunks.append(self.rfile.read(size))
                self.rfile.readline()
            return b"".join(chunks)
        length = int(self.headers.get("Content-Length") or 0)
        if length < 0 or length > MAX_BODY:
            raise ValueError("body too large")
        return self.rfile.read(length) if length else b""

    def _handle(self):
        url = urllib.parse.urlsplit(self.path)
        path = urllib.parse.unquote(url.path) or "/"
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        away = None if path.startswith("/_standin/") else self.state.outage_for(path)
        away, away_until = away if away else (None, 0)
        if away == "refuse":
            # Away: the connection closes before the request is read.
            self._hang_up()
            return
        try:
            raw = self._read_body()
        except ValueError as e:
            self.close_connection = True
            self._send(413, "application/json", json.dumps({"error": str(e)}))
            return
        text = raw.decode("utf-8", errors="replace")

        if path.startswith("/_standin/") and not getattr(self.server, "other_site_only", False):
            self._control(path, query, text)
            return

        if away == "drop":
            # Away: the request was read, and the connection closes without a reply.
            self.state.record({"time": time.time(), "method": self.command, "path": path,
                               "query_string": url.query, "body": text,
                               "connection": self.connection_id, "dropped": True})
            self._hang_up()
            return
        if away == "hold":
            # Away: the request was read, and the connection stays open without
            # a reply until the outage's planned end, even when it ends sooner.
            self.state.record({"time": time.time(), "method": self.command, "path": path,
                               "query_string": url.query, "body": text,
                               "connection": self.connection_id, "held": True})
            while time.time() < away_until:
                time.sleep(min(0.1, max(0.0, away_until - time.time())))
            self._hang_up()
            return

        decoded, error = {}, None
        ctype = self.headers.get("Content-Type", "").lower()
        is_form = ctype.split(";")[0].strip() == "application/x-www-form-urlencoded"
        if path.startswith(STRICT_FORM_PREFIX) and self.command == "POST":
            try:
                if not is_form:
                    raise MalformedForm("the exam service reads form bodies, not %r" % (ctype or "none"))
                decoded["form"] = decode_form(raw)
            except MalformedForm as e:
                error = str(e)
        elif is_form:
            decoded["form"] = decode_form_lenient(text)
        elif text.strip():
            try:
                decoded["json"] = json.loads(text)
            except ValueError:
                pass
        recycle = path in RECYCLE_JSON_ROUTES or path == RECYCLE_EXPORT
        if recycle and not error:
            error = recycle_error(self.command, path, self.headers, raw, decoded)
        if getattr(self.server, "other_site_only", False) and not path.startswith("/elsewhere/"):
            error = "the second port serves the other site's /elsewhere/ pages only, not %s" % path
        if path in REDIRECT_ROUTES and not error:
            error = redirect_error(self.state, self.command, path, query, self.headers)
        if path == "/elsewhere/top" and not error:
            error = top_frame_error(self.command, query)
        if path == REPLACE_ROUTE and not error:
            error = replace_error(self.command, query, decoded)
        if error:
            decoded["error"] = error
        entry = {
            "time": time.time(),
            "method": self.command,
            "path": path,
            "query": {k: v[-1] for k, v in query.items()},
            "query_string": url.query,
            "headers": {k: v for k, v in self.headers.items()},
            "body": text,
            "connection": self.connection_id,
            "port": self.server.server_address[1],
            **decoded,
        }
        self.state.record(entry)
        if self.state.latency > 0:
            time.sleep(self.state.latency)
        if error:
            # Answered like a service that cannot read the request.
            key = "result" if recycle else "RESULT"
            self._send(400, "application/json", json.dumps({key: RESULT_PARAMETERS, "error": error}))
            return

        rule = self.state.take_script(self.command, path)
        if rule is not None:
            self._scripted(rule, entry)
            return
        if recycle:
            self._send(*recycle_reply(self.state, path, decoded, entry))
            return
        if path == REPLACE_ROUTE:
            self._send(200, "text/html; charset=utf-8", replace_page(self.state, self.command, url.query, query))
            return
        if path in REDIRECT_ROUTES:
            self._send(302, "text/plain; charset=utf-8", "", {"Location": query["to"][0]})
            return
        status, content_type, body = default_reply(self.state, self.command, path, query, decoded)
        self._send(status, content_type, body)

    def _hang_up(self):
        self.close_connection = True
        try:
            self.connection.shutdown(2)
        except OSError:
            pass

    def _scripted(self, rule, entry):
        delay = float(rule.get("delay", 0))
        if delay > 0:
            time.sleep(delay)
        if rule.get("close"):
            self._drop()
            return
        status = rule.get("status", 200)
        headers = rule.get("headers") or {}
        if "version" in rule:
            self.protocol_version = rule["version"]
        if rule.get("empty"):
            content_type, body = rule.get("content_type", "application/json"), b""
        elif "raw" in rule:
            content_type, body = rule.get("content_type", "text/plain; charset=utf-8"), rule["raw"]
        else:
            content_type = rule.get("content_type", "application/json")
            body = json.dumps(rule.get("json", {"RESULT": 0}))
        if not any(k in rule for k in ("length", "pad", "trickle")):
            self._send(status, content_type, body, headers)
            return
        self._send_shaped(status, content_type, body.encode("utf-8") if isinstance(body, str) else body,
                          headers, rule.get("pad", 0), rule.get("length"), rule.get("trickle"), entry)

    def _drop(self):
        """Ends the connection without (the rest of) a reply."""
        self.close_connection = True
        try:
            self.wfile.flush()
        except OSError:
            pass
        try:
            self.connection.shutdown(2)
        except OSError:
            pass

    def _send_shaped(self, status, content_type, data, headers, pad, length, trickle, entry):
        """A reply that misbehaves on purpose: the body padded with "0" to a
        size never held whole, a Content-Length other than what is sent (the
        connection then closes after the body: a short body), or the body one
        byte every `trickle` seconds. A length of -1 announces none: the body
        ends when the connection closes. Once the reply has ended, the record
        holds "reply_sent": {"bytes": body bytes the client took (at most),
        "of": the whole body}; bytes falls short when the client hung up."""
        sent_total = len(data) + pad
        sent = 0

        def ended():
            with self.state.lock:
                entry["reply_sent"] = {"bytes": sent, "of": sent_total}
        announced = sent_total if length is None else length
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        for k, v in headers.items():
            self.send_header(str(k), str(v))
        if announced >= 0:
            self.send_header("Content-Length", str(announced))
        self.end_headers()
        try:
            self.wfile.flush()
            if trickle:
                for i in range(len(data)):
                    time.sleep(trickle)
                    self.wfile.write(data[i:i + 1])
                    self.wfile.flush()
                    sent += 1
            else:
                self.wfile.write(data)
                sent += len(data)
            chunk = b"0" * 65536
            left = pad
            while left > 0:
                piece = chunk if left >= len(chunk) else chunk[:left]
                self.wfile.write(piece)
                sent += len(piece)
                left -= len(piece)
            self.wfile.flush()
        except OSError:
            self.close_connection = True
            ended()
            return
        ended()
        if announced != sent_total:
            self._drop()

    def _control(self, path, query, text):
        if path == "/_standin/requests" and self.command == "GET":
            wanted = query.get("path", [None])[-1]
            self._send(200, "application/json", json.dumps(self.state.listed(wanted)))
        elif path == "/_standin/reset" and self.command == "POST":
            self.state.reset()
            self._send(200, "application/json", json.dumps({"ok": True}))
        elif path == "/_standin/connections" and self.command == "GET":
            with self.state.lock:
                accepted = list(self.state.accepted)
            self._send(200, "application/json", json.dumps(accepted))
        elif path == "/_standin/latency" and self.command == "POST":
            try:
                seconds = json.loads(text).get("seconds")
            except (ValueError, AttributeError):
                seconds = None
            if not isinstance(seconds, (int, float)) or not 0 <= seconds <= 10:
                self._send(400, "application/json",
                           json.dumps({"ok": False, "error": "\"seconds\" must be 0 to 10"}))
                return
            with self.state.lock:
                self.state.latency = float(seconds)
            self._send(200, "application/json", json.dumps({"ok": True}))
        elif path == "/_standin/outage" and self.command == "POST":
            try:
                rule = json.loads(text)
            except ValueError:
                rule = None
            if not isinstance(rule, dict):
                rule = {}
            seconds, how = rule.get("seconds"), rule.get("how", "refuse")
            prefixes = rule.get("prefixes", ["/api/app/", "/logger/"])
            if not isinstance(seconds, (int, float)) or isinstance(seconds, bool) or not 0 <= seconds <= 120 \
                    or how not in ("refuse", "drop", "hold") or not isinstance(prefixes, list) \
                    or not all(isinstance(p, str) and p.startswith("/") for p in prefixes):
                self._send(400, "application/json", json.dumps(
                    {"ok": False, "error": "\"seconds\" 0 to 120, \"how\" refuse, drop or hold, \"prefixes\" paths"}))
                return
            with self.state.lock:
                self.state.outage = {"until": time.time() + seconds, "how": how, "prefixes": prefixes} \
                    if seconds > 0 else None
            self._send(200, "application/json", json.dumps({"ok": True}))
        elif path == "/_standin/script" and self.command == "POST":
            try:
                rule = json.loads(text)
            except ValueError:
                rule = None
            error = validate_rule(rule)
            if error:
                self._send(400, "application/json", json.dumps({"ok": False, "error": error}))
                return
            self.state.add_script(rule)
            self._send(200, "application/json", json.dumps({"ok": True}))
        else:
            self._send(404, "application/json", json.dumps({"error": "no such control"}))

    def do_GET(self):
        self._handle()

    def do_POST(self):
        self._handle()

    def do_PUT(self):
        self._handle()

    def do_DELETE(self):
        self._handle()

    def do_HEAD(self):
        self._handle()

    def handle_one_request(self):
        # A scripted "version" held for its own reply only.
        self.__dict__.pop("protocol_version", None)
        try:
            super().handle_one_request()
        except (ssl.SSLError, ConnectionError, TimeoutError):
            # A client that rejects our certificate or hangs up mid-request.
            self.close_connection = True


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, context):
        self.context = context
        super().__init__(address, Handler)

    def get_request(self):
        sock, addr = super().get_request()
        # The handshake runs in the handler's thread, so a stalled client
        # cannot hold up the accepting loop.
        return self.context.wrap_socket(sock, server_side=True,
                                        do_handshake_on_connect=False), addr

    def handle_error(self, request, client_address):
        pass


# --------------------------------------------------------------------------
# Start-up

def write_atomically(path, data):
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".ready-")
    with os.fdopen(fd, "w") as f:
        json.dump(data, f)
    os.replace(tmp, path)


def print_env(state_dir):
    try:
        with open(os.path.join(state_dir, "ready.json")) as f:
            ready = json.load(f)
    except (OSError, ValueError) as e:
        print("no running stand-in in %s: %s" % (state_dir, e), file=sys.stderr)
        return 1
    base = ready["base"]
    env = [
        ("CORVANE_API_BASE", base),
        ("CORVANE_LOGGER_URL", base + "logger/api/upload_log"),
        ("CORVANE_QUARROW_BASE", base + "quarrow"),
        ("CORVANE_PELMORA_BASE", base + "pelmora"),
        ("CORVANE_PELMORA_DOCS_BASE", base + "pelmora-docs"),
        ("CORVANE_PORTAL_BASE", base + "portal/"),
        ("CORVANE_MODEL_LOOKUP_URL", base + "vendor/sp/product?cc=%1"),
        ("CORVANE_WARRANTY_URL", base + "vendor/coverage/"),
        ("CORVANE_OFFICIAL_SITE", base + "site/"),
        ("CORVANE_EXTRA_CA", ready["ca"]),
        ("CORVANE_ENTRANCE_CODE", ready["entrance_code"]),
    ]
    for name, value in env:
        print("export %s=%s" % (name, shlex.quote(value)))
    return 0


def _alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def serve(args):
    state_dir = os.path.abspath(args.state_dir)
    os.makedirs(state_dir, exist_ok=True)
    ready_path = os.path.join(state_dir, "ready.json")
    if os.path.exists(ready_path):
        os.unlink(ready_path)
    with open(MODELS_FILE) as f:
        models = json.load(f)

    ca_pem, cert, key = make_certificates(state_dir, args.cert_names)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(cert, key)

    state = State(models, args.entrance_code, args.latest_version)
    Handler.state = state
    server = Server(("127.0.0.1", args.port), context)
    port = server.server_address[1]
    state.base = "https://127.0.0.1:%d/" % port
    # The same host on another port: another origin for the other site's pages.
    other = Server(("127.0.0.1", 0), context)
    other.other_site_only = True
    other_port = other.server_address[1]
    threading.Thread(target=other.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()

    stopping = threading.Event()

    def stop(*_):
        if not stopping.is_set():
            stopping.set()
            threading.Thread(target=server.shutdown, daemon=True).start()
            threading.Thread(target=other.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    if args.parent_pid:
        def watch_parent():
            while not stopping.wait(0.5):
                if not _alive(args.parent_pid) or os.getppid() == 1:
                    stop()
        threading.Thread(target=watch_parent, daemon=True).start()

    write_atomically(ready_path, {"port": port, "base": state.base, "other_port": other_port, "ca": ca_pem,
                                  "pid": os.getpid(), "entrance_code": args.entrance_code})
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()
        other.server_close()
        try:
            os.unlink(ready_path)
        except OSError:
            pass
    return 0


def main(argv=None):
    p = argparse.ArgumentParser(description="Corvane stand-in services on loopback.")
    p.add_argument("--state-dir", help="where the certificates and ready.json go")
    p.add_argument("--port", type=int, default=0, help="port to listen on (0: any free port)")
    p.add_argument("--entrance-code", default="qrwa26", help="the entrance code the login accepts")
    p.add_argument("--latest-version", default="1.0.0", help="the version check's answer")
    p.add_argument("--cert-names", default="IP:127.0.0.1,DNS:localhost",
                   help="the server certificate's names (subjectAltName entries)")
    p.add_argument("--parent-pid", type=int, default=0, help="exit when this process is gone")
    p.add_argument("--print-env", metavar="DIR", help="print export lines for a running stand-in")
    args = p.parse_args(argv)
    if args.print_env:
        return print_env(args.print_env)
    if not args.state_dir:
        p.error("--state-dir is required")
    return serve(args)


if __name__ == "__main__":
    sys.exit(main())
