#!/usr/bin/env python3
"""Writes a deterministic guest program of about LINES lines of Vesk.

    generate_program.py [--lines N] [--modules M] OUTPUT_DIR

OUTPUT_DIR receives one module root per module ("m0", "m1", ...), each with
its module.vesk and several source files. Module k > 0 depends on module
k - 1 and calls into it, so the compiler resolves names across modules. The
same arguments always give the same bytes: there is no randomness, and
every name comes from a running unit number.

Each unit is a small family of declarations that exercises what the compiler
lowers: an interface with a default method, a class with fields, a
primary constructor with defaults, methods, a private method, a subclass
with overrides and super calls, a value type, an enum with payload variants,
`when` over variants, numbers and strings, loops, string templates,
null safety, `is` / `as?`, try/catch/throw, a generic class with a
generic method, a generic function, lambdas with captures and trailing
lambdas.
"""

import argparse
import os
import sys

UNITS_PER_FILE = 10


def unit(module, i):
    p = f"U{module}x{i}"
    return f"""\
interface Shape{p} {{
    fun area(): Integer
    fun name(): String
    fun describe(): String = "shape ${{name()}} of ${{area()}}"
}}

class Fault{p}(val reason: String, val code: Integer = 0)

class Base{p}(val name: String, var count: Integer = 0) : Shape{p} {{
    var total = 0
    var note: String? = null
    fun area(): Integer = count * 2 + total
    fun name(): String = name
    fun bump(step: Integer = 1): Integer {{
        count += step
        total = total + count
        return total
    }}
    private fun secret(): String = name + "!"
    fun label(): String = "Base $name has ${{count}}: " + secret() + (note ?: "-")
}}

class Derived{p}(val extra: Integer) : Base{p}("derived") {{
    override fun area(): Integer = extra * extra + super.area()
    override fun label(): String = "Derived " + super.label()
}}

value Point{p}(val x: Integer = 0, val y: Integer = 0, val tag: String = "p")

enum Token{p} {{ Number(value: Integer), Word(text: String), Pair(left: Integer, right: Integer), End }}

fun score{p}(t: Token{p}): Integer = when (t) {{
    Token{p}.Number(v) -> v * 3
    Word(s) -> 1
    Pair(a, b) -> a + b
    End -> 0
}}

fun classify{p}(n: Integer, text: String?): String {{
    val safe = text ?: "none"
    val word = when (safe) {{ "one" -> "1"; "two" -> "2"; else -> safe }}
    return when (n) {{ 1 -> "one"; 2 -> "two"; else -> word }}
}}

fun sum{p}(limit: Integer, scale: Long = 2L): Long {{
    var total = 0L
    var i = 0
    while (i < limit) {{
        if (i % 2 == 0) {{
            total += scale
        }} else if (i > 100) {{
            break
        }} else {{
            total = total - 1L
        }}
        i = i + 1
    }}
    return total
}}

fun check{p}(x: Any, limit: Integer): String {{
    if (x is Base{p} b) {{
        return b.label()
    }}
    val d = x as? Derived{p}
    try {{
        if (limit < 0) throw Fault{p}("negative", code: limit)
    }} catch (f: Fault{p}) {{
        return f.reason
    }} finally {{
        val done = true
    }}
    if (d != null) return d.name()
    return d?.name() ?: "other"
}}

class Holder{p}<T>(var item: T) {{
    fun get(): T = item
    fun map<R>(f: (T) -> R): R = f(item)
}}

fun first{p}<T>(xs: List<T>, fallback: T): T {{
    for (x in xs) {{ return x }}
    return fallback
}}

fun twice{p}(x: Integer, f: (Integer) -> Integer): Integer = f(f(x))

fun lambdas{p}(k: Integer): Integer {{
    val offset = k + 1
    val add = {{ x: Integer -> x + offset }}
    val h = Holder{p}<Integer>(k)
    val n = h.map {{ v -> v + add(2) }}
    return twice{p}(n) {{ y -> y * 2 }} + first{p}([1, 2, 3], 0) + h.get()
}}

fun run{p}(): String {{
    val b = Base{p}("b")
    val d = Derived{p}(3)
    b.bump()
    d.bump(step: 2)
    val p = Point{p}(x: 1, tag: "q")
    val s: Shape{p} = d
    val t = Token{p}.Pair(1, 2)
    return s.describe() + b.label() + "${{score{p}(t)}} ${{p.x}}" + classify{p}(2, null) + "${{sum{p}(10)}}" + check{p}(d, 1) + "${{lambdas{p}(1)}}"
}}

"""


def unit_lines(module, i):
    return unit(module, i).count("\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lines", type=int, default=50000)
    parser.add_argument("--modules", type=int, default=4)
    parser.add_argument("output")
    args = parser.parse_args()
    if args.lines <= 0 or args.modules <= 0:
        sys.exit("generate_program.py: --lines and --modules must be positive")

    per_unit = unit_lines(0, 0)
    units = max(args.modules, (args.lines + per_unit - 1) // per_unit)
    written = 0
    for module in range(args.modules):
        root = os.path.join(args.output, f"m{module}")
        os.makedirs(root, exist_ok=True)
        dependencies = ['dependency("workspace", "std", 1)']
        if module > 0:
            dependencies.append(f'dependency("workspace", "bench.m{module - 1}", 1)')
        with open(os.path.join(root, "module.vesk"), "w", encoding="utf-8") as out:
            out.write(f'module(name: "bench.m{module}", version: 1, dependencies: [{", ".join(dependencies)}])\n')
        count = units // args.modules + (1 if module < units % args.modules else 0)
        for first in range(0, count, UNITS_PER_FILE):
            last = min(count, first + UNITS_PER_FILE)
            lines = [f"package bench.m{module}.part{first // UNITS_PER_FILE}", ""]
            if module > 0:
                lines += [f"import bench.m{module - 1}.part0.*", ""]
            text = "\n".join(lines) + "\n"
            text += "".join(unit(module, i) for i in range(first, last))
            if module > 0:
                # One call into the module below, so the dependency is real.
                text += f"fun bridge{module}x{first}(): String = runU{module - 1}x0()\n"
            path = os.path.join(root, f"part{first // UNITS_PER_FILE:04d}.vesk")
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
            written += text.count("\n")
    print(f"{written} lines in {args.modules} modules under {args.output}")


if __name__ == "__main__":
    main()
