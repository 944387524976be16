#!/usr/bin/env python3
"""Independent, deliberately plain model of the packed stream.

Written step by step from the stream's description, byte at a time, with no
shared code or shortcuts from the C++ compressor.  It writes the golden files
next to itself: NAME.in (input) and NAME.lzsh (packed stream).  Run it again
after a deliberate format review; the unit tests compare the C++ output with
these files bit for bit and decode them back.

Usage: make_golden.py [--check FILE...]  (with --check, pack each FILE with
depth 256 and print the stream's hex digest, for ad-hoc comparisons)
"""
import hashlib
import os
import sys

WINDOW = 32768
HISTORY = 16384
MAXMATCH = 258


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.buf = 0
        self.cnt = 0

    def put(self, value, n):
        for i in range(n):
            self.buf |= ((value >> i) & 1) << self.cnt
            self.cnt += 1
            if self.cnt == 8:
                self.out.append(self.buf)
                self.buf = 0
                self.cnt = 0


def qsort(a, w, lo, hi):
    v = w[a[(lo + hi) // 2]]
    i, j = lo, hi
    while True:
        while w[a[i]] < v:
            i += 1
        while w[a[j]] > v:
            j -= 1
        if j <= i:
            break
        a[i], a[j] = a[j], a[i]
        i += 1
        j -= 1
    if i - 1 > lo:
        qsort(a, w, lo, i - 1)
    if j + 1 < hi:
        qsort(a, w, j + 1, hi)


def pair(w, n, plus_one):
    """Pairing procedure; w has 2n entries. Returns (child0, child1, root)."""
    c0 = [-1] * (2 * n)
    c1 = [-1] * (2 * n)
    a = list(range(n))
    nxt = n
    s = 0
    while s < n - 1:
        qsort(a, w, s, n - 1)
        if w[a[s]] == 0:
            s += 1
            continue
        c0[nxt] = a[s]
        c1[nxt] = a[s + 1]
        if plus_one:
            w[nxt] = (w[a[s]] + 1) & 0xFFFF
        else:
            w[nxt] = (w[a[s]] + w[a[s + 1]]) & 0xFFFF
        a[s + 1] = nxt
        s += 1
        nxt += 1
    return c0, c1, a[n - 1]


def build_codes(weights):
    n = len(weights)
    w = list(weights) + [0] * n
    c0, c1, root = pair(w, n, False)
    length = [0] * (2 * n)
    stack = [(root, 0)]
    while stack:
        node, d = stack.pop()
        length[node] = d
        if c0[node] >= 0:
            stack.append((c0[node], d + 1))
            stack.append((c1[node], d + 1))
    length[root] = 1
    lengths = [length[k] for k in range(n)]
    w = [(256 - l) if l else 0 for l in lengths] + [0] * n
    c0, c1, root = pair(w, n, True)
    code = [0] * (2 * n)
    clen = [0] * (2 * n)
    stack = [(root, 0, 0)]
    while stack:
        node, d, c = stack.pop()
        code[node] = c
        clen[node] = d
        if c0[node] >= 0:
            stack.append((c0[node], d + 1, c))
            stack.append((c1[node], d + 1, c + (1 << d)))
    clen[root] = 1
    if root < n:
        code[root] = 0
    codes = [(code[k], clen[k]) if lengths[k] else (0, 0) for k in range(n)]
    return lengths, codes


def write_table(bw, lengths):
    width = max(1, max(lengths).bit_length())
    bw.put(width, 8)
    prev = 0
    for l in lengths:
        if l == prev:
            bw.put(0, 1)
        else:
            bw.put(1, 1)
            bw.put(l, width)
        prev = l


def dist_class(d):
    return d.bit_length()


class Encoder:
    def __init__(self, data, limit):
        self.src = data
        self.srcpos = 0
        self.limit = limit
        self.win = bytearray(WINDOW)
        self.roots = [-1] * HISTORY
        self.npos = [0] * HISTORY
        self.par = [-1] * HISTORY
        self.sml = [-1] * HISTORY
        self.lrg = [-1] * HISTORY
        self.pos = 0
        self.look = 0
        self.eof = False
        self.items = []       # current group: ('L', byte) or ('M', code, dist)
        self.block = []       # list of groups
        self.fill = 0
        self.lw = [0] * 512
        self.dw = [0] * 16
        self.bw = BitWriter()

    def byte(self, p):
        return self.win[p % WINDOW]

    def hash(self, p):
        return self.byte(p) + ((self.byte(p + 1) & 7) << 8) + ((self.byte(p + 2) & 7) << 11)

    def set_child(self, parent, side_smaller, node, h):
        if parent < 0:
            self.roots[h] = node
        elif side_smaller:
            self.sml[parent] = node
        else:
            self.lrg[parent] = node
        if node >= 0:
            self.par[node] = parent

    def remove(self, q):
        x = q % HISTORY
        if self.npos[x] != q:
            return
        p = self.par[x]
        s = self.sml[x]
        g = self.lrg[x]
        h = self.hash(q)
        if p >= 0 and self.sml[p] == x:
            if s >= 0:
                self.set_child(p, True, s, h)
                if g >= 0:
                    t = s
                    while self.lrg[t] >= 0:
                        t = self.lrg[t]
                    self.set_child(t, False, g, h)
            else:
                self.set_child(p, True, g, h)
        elif p >= 0:
            if g >= 0:
                self.set_child(p, False, g, h)
                if s >= 0:
                    t = g
                    while self.sml[t] >= 0:
                        t = self.sml[t]
                    self.set_child(t, True, s, h)
            else:
                self.set_child(p, False, s, h)
        else:
            if s >= 0:
                self.set_child(-1, False, s, h)
                if g >= 0:
                    t = s
                    while self.lrg[t] >= 0:
                        t = self.lrg[t]
                    self.set_child(t, False, g, h)
            else:
                self.set_child(-1, False, g, h)
        self.npos[x] = -1

    def find_and_insert(self, producing):
        p = self.pos
        if p >= HISTORY:
            self.remove(p - HISTORY)
        h = self.hash(p)
        x = p % HISTORY
        self.npos[x] = p
        self.sml[x] = -1
        self.lrg[x] = -1
        best = 0
        bestpos = 0
        c = self.roots[h]
        if c < 0:
            self.roots[h] = x
            self.par[x] = -1
        else:
            steps = 0
            while True:
                mx = min(self.look, MAXMATCH)
                cp = self.npos[c]
                k = 0
                diff = 0
                while k < MAXMATCH:
                    a = self.byte(p + k)
                    b = self.byte(cp + k)
                    if a != b:
                        diff = a - b
                        break
                    k += 1
                ml = min(k, mx)
                if ml > best:
                    best = ml
                    bestpos = cp
                if diff == 0:
                    cpar = self.par[c]
                    self.par[x] = cpar
                    self.sml[x] = self.sml[c]
                    self.lrg[x] = self.lrg[c]
                    if cpar < 0:
                        self.roots[h] = x
                    elif self.sml[cpar] == c:
                        self.sml[cpar] = x
                    else:
                        self.lrg[cpar] = x
                    if self.sml[x] >= 0:
                        self.par[self.sml[x]] = x
                    if self.lrg[x] >= 0:
                        self.par[self.lrg[x]] = x
                    self.npos[c] = -1
                    break
                nxt = self.sml[c] if diff < 0 else self.lrg[c]
                if nxt < 0:
                    if diff < 0:
                        self.sml[c] = x
                    else:
                        self.lrg[c] = x
                    self.par[x] = c
                    break
                if steps >= self.limit:
                    cpar = self.par[c]
                    self.par[x] = cpar
                    if cpar < 0:
                        self.roots[h] = x
                    elif self.sml[cpar] == c:
                        self.sml[cpar] = x
                    else:
                        self.lrg[cpar] = x
                    if diff < 0:
                        self.lrg[x] = c
                    else:
                        self.sml[x] = c
                    self.par[c] = x
                    break
                steps += 1
                c = nxt
        if not producing:
            return 0
        if best < 3:
            self.add_item(('L', self.byte(p)))
            return 1
        self.add_item(('M', best - 3, p - bestpos))
        return best

    def add_item(self, item):
        self.items.append(item)
        if len(self.items) == 8:
            self.emit_group()

    def emit_group(self):
        self.fill += 1
        for it in self.items:
            if it[0] == 'M':
                self.lw[256 + it[1]] += 1
                self.dw[dist_class(it[2])] += 1
                self.fill += 3
            else:
                self.lw[it[1]] += 1
                self.fill += 1
        self.block.append(self.items)
        self.items = []
        if self.fill + 25 > 32768:
            self.flush_block()
            self.fill = 0

    def flush_block(self):
        llen, lcode = build_codes(self.lw)
        dlen, dcode = build_codes(self.dw)
        write_table(self.bw, llen)
        write_table(self.bw, dlen)
        for group in self.block:
            for it in group:
                if it[0] == 'L':
                    self.bw.put(*lcode[it[1]])
                else:
                    self.bw.put(*lcode[256 + it[1]])
                    c = dist_class(it[2])
                    self.bw.put(*dcode[c])
                    if c >= 2:
                        self.bw.put(it[2] & ((1 << (c - 1)) - 1), c - 1)
        self.block = []
        self.lw = [0] * 512
        self.dw = [0] * 16

    def fill_window(self):
        while not self.eof and self.look < HISTORY:
            if self.srcpos >= len(self.src):
                self.eof = True
                break
            self.win[(self.pos + self.look) % WINDOW] = self.src[self.srcpos]
            self.srcpos += 1
            self.look += 1

    def encode(self):
        while True:
            self.fill_window()
            if self.look == 0:
                break
            n = self.find_and_insert(True)
            self.pos += 1
            self.look -= 1
            for _ in range(n - 1):
                if self.look <= 0:
                    break
                self.find_and_insert(False)
                self.pos += 1
                self.look -= 1
            if self.look == 0:
                break
        self.items.append(('M', 0, 0))
        while len(self.items) < 8:
            self.items.append(('L', 0))
        self.emit_group()
        if self.block:
            self.flush_block()
        self.bw.put(0, 7)
        return bytes(self.bw.out)


def pack(data, limit=256):
    return Encoder(data, limit).encode()


def pack_items(items):
    """Writes a stream from a given item list, bypassing the match finder,
    to reach code shapes that real data rarely produces."""
    enc = Encoder(b"", 0)
    for item in items:
        enc.add_item(item)
    enc.items.append(('M', 0, 0))
    while len(enc.items) < 8:
        enc.items.append(('L', 0))
    enc.emit_group()
    if enc.block:
        enc.flush_block()
    enc.bw.put(0, 7)
    return enc.bw.out


def expand_items(items):
    out = bytearray()
    for item in items:
        if item[0] == 'L':
            out.append(item[1])
        else:
            for _ in range(item[1] + 3):
                out.append(out[len(out) - item[2]] if item[2] <= len(out) else 0)
    return bytes(out)


def fibonacci_items():
    """Literal counts growing like the Fibonacci numbers (the end marker
    supplies the first 1) give codes of up to 20 bits."""
    import random
    items = []
    a, b = 1, 2
    for sym in range(20):
        items += [('L', 0x30 + sym)] * a
        a, b = b, a + b
    random.Random(5).shuffle(items)
    return items


def golden_inputs():
    text = (b"int main(void)\n{\n    int count = 0;\n    for (int i = 0; i < 10; i++)\n"
            b"        count += i;\n    return count;\n}\n") * 3
    fib = bytearray()
    a, b = 1, 1
    for sym in range(20):
        fib += bytes([65 + sym]) * a
        a, b = b, a + b
    # Two blocks and more than one history span: sparse literals from a
    # small generator, then the text again and again with changing numbers.
    seed = 12345
    mixed = bytearray()
    for _ in range(40000):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        mixed.append(0x20 + ((seed >> 16) & 63))
    for k in range(120):
        mixed += text[:200].replace(b"10", b"%d" % k)
    return {
        "mixed": (bytes(mixed), 64),
        "single": (b"a", 256),
        "abc": (b"abc", 256),
        "run300": (b"\x41" * 300, 256),
        "eight_items": (b"abcdefg", 256),
        "text": (text, 256),
        "text_depth1": (text, 1),
        "first_item": (b"abcdefgh", 256),
        "runs": (bytes(fib), 256),
    }


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--check":
        for name in sys.argv[2:]:
            with open(name, "rb") as f:
                print(hashlib.sha256(pack(f.read())).hexdigest(), name)
        return
    here = os.path.dirname(os.path.abspath(__file__))
    for name, (data, limit) in golden_inputs().items():
        stream = pack(data, limit)
        with open(os.path.join(here, name + ".in"), "wb") as f:
            f.write(data)
        with open(os.path.join(here, name + ".lzsh"), "wb") as f:
            f.write(stream)
        print(f"{name}: {len(data)} -> {len(stream)} bytes, depth {limit}")
    items = fibonacci_items()
    with open(os.path.join(here, "fibonacci_items.out"), "wb") as f:
        f.write(expand_items(items))
    with open(os.path.join(here, "fibonacci_items.lzsh"), "wb") as f:
        f.write(pack_items(items))


if __name__ == "__main__":
    main()
