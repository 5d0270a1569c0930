"""The CPython model of the theme's benchmarks: the same colour arithmetic
(OKLab tone with math.cbrt and the 24-step bisection), the same palette, the
same theme tree with its queue and the same style texts, run the way the
guest program runs them.

Usage: peers.py startup COUNT | peers.py switch COUNT

Prints "seconds S" (the measured loop alone, after one round of warm-up) and
"check N", which must equal the guest program's.
"""

import math
import sys
import time
from dataclasses import dataclass
from typing import Optional


def _round(value):
    floored = math.floor(value)
    return int(floored + 1 if value - floored >= 0.5 else floored)


def _range(value, minimum, maximum):
    if not math.isfinite(value) or value < minimum or value > maximum:
        raise ValueError("Color parameter out of range")


def _linearise(value):
    c = value / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def _luminance(rgba):
    return (0.2126 * _linearise(rgba >> 24 & 255) + 0.7152 * _linearise(rgba >> 16 & 255)
            + 0.0722 * _linearise(rgba >> 8 & 255))


def _linear_rgb(lightness, a, b):
    l1 = lightness + 0.3963377774 * a + 0.2158037573 * b
    m1 = lightness - 0.1055613458 * a - 0.0638541728 * b
    s1 = lightness - 0.0894841775 * a - 1.291485548 * b
    l, m, s = l1 * l1 * l1, m1 * m1 * m1, s1 * s1 * s1
    return (4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s)


def _inside(rgb):
    return all(-0.0000001 <= c <= 1.0000001 for c in rgb)


def _encoded(component):
    x = max(0.0, min(1.0, component))
    value = 12.92 * x if x <= 0.0031308 else 1.055 * x ** 0.4166666666666667 - 0.055
    return _round(value * 255.0) & 255


@dataclass(frozen=True)
class Color:
    rgba: int  # unsigned 32 bits

    @staticmethod
    def parse(text):
        if len(text) not in (7, 9) or text[0] != "#":
            raise ValueError("Expected #RRGGBB or #RRGGBBAA")
        value = int(text[1:], 16)
        return Color(((value << 8) + 255 if len(text) == 7 else value) & 0xFFFFFFFF)

    def hex(self):
        return f"#{self.rgba:08X}"

    def alpha(self):
        return (self.rgba & 255) / 255.0

    def with_opacity(self, alpha):
        _range(alpha, 0.0, 1.0)
        return Color(self.rgba & 0xFFFFFF00 | _round(alpha * 255.0) & 255)

    def contrast(self, other):
        if self.rgba & 255 != 255 or other.rgba & 255 != 255:
            raise ValueError("Contrast requires opaque, composited colors")
        l1, l2 = _luminance(self.rgba), _luminance(other.rgba)
        return (max(l1, l2) + 0.05) / (min(l1, l2) + 0.05)

    def mix(self, other, amount):
        _range(amount, 0.0, 1.0)
        result = 0
        for shift in (24, 16, 8, 0):
            ca, cb = self.rgba >> shift & 255, other.rgba >> shift & 255
            result |= (_round(ca + amount * (cb - ca)) & 255) << shift
        return Color(result)

    def tone(self, lightness, chroma_scale=1.0):
        _range(lightness, 0.0, 1.0)
        _range(chroma_scale, 0.0, 2.0)
        r, g, b = (_linearise(self.rgba >> shift & 255) for shift in (24, 16, 8))
        l1 = math.cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b)
        m1 = math.cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b)
        s1 = math.cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b)
        lab_a = (1.9779984951 * l1 - 2.428592205 * m1 + 0.4505937099 * s1) * chroma_scale
        lab_b = (0.0259040371 * l1 + 0.7827717662 * m1 - 0.808675766 * s1) * chroma_scale
        rgb = _linear_rgb(lightness, lab_a, lab_b)
        if not _inside(rgb):
            low, high = 0.0, 1.0
            for _ in range(24):
                mid = (low + high) / 2.0
                if _inside(_linear_rgb(lightness, lab_a * mid, lab_b * mid)):
                    low = mid
                else:
                    high = mid
            rgb = _linear_rgb(lightness, lab_a * low, lab_b * low)
        return Color(_encoded(rgb[0]) << 24 | _encoded(rgb[1]) << 16 | _encoded(rgb[2]) << 8 | 255)


WHITE, BLACK = Color(0xFFFFFFFF), Color(0x000000FF)
TONES = ("Neutral", "Primary", "Secondary", "Success", "Warning", "Danger", "Info")
APPEARANCES = ("Filled", "Soft", "Outlined", "Plain")


@dataclass(frozen=True)
class ThemeDefinition:
    primary: Color
    secondary: Optional[Color] = None
    neutral: Optional[Color] = None
    success: Color = None
    warning: Color = None
    danger: Color = None
    info: Color = None

    def __post_init__(self):
        for name, text in (("success", "#2E7D32"), ("warning", "#A65F00"), ("danger", "#BA1A1A"),
                           ("info", "#0061A4")):
            if getattr(self, name) is None:
                object.__setattr__(self, name, Color.parse(text))


@dataclass(frozen=True)
class ColorPair:
    background: Color
    foreground: Color


@dataclass(frozen=True)
class ControlState:
    background: Color
    foreground: Color
    border: Color


@dataclass(frozen=True)
class ControlColors:
    normal: ControlState
    hovered: ControlState
    pressed: ControlState
    disabled: ControlState
    focus_ring: Color


def _neutral_seed(definition):
    return definition.neutral or definition.primary.tone(0.5, 0.08)


def _readable(seed, background, chroma_scale, muted=False):
    light = background.contrast(WHITE) >= background.contrast(BLACK)
    target = (0.7 if muted else 0.95) if light else (0.48 if muted else 0.2)
    candidate = seed.tone(target, chroma_scale)
    if background.contrast(candidate) >= 4.5:
        return candidate
    return WHITE if light else BLACK


@dataclass(frozen=True)
class Theme:
    definition: ThemeDefinition
    mode: str
    canvas: ColorPair
    surface: ColorPair
    surface_raised: ColorPair
    text_muted: Color
    outline: Color
    divider: Color
    scrim: Color

    def control(self, tone="Neutral", appearance="Filled", selected=False):
        d = self.definition
        seed = {"Neutral": lambda: _neutral_seed(d), "Primary": lambda: d.primary,
                "Secondary": lambda: d.secondary or d.primary.tone(0.6, 0.5), "Success": lambda: d.success,
                "Warning": lambda: d.warning, "Danger": lambda: d.danger, "Info": lambda: d.info}[tone]()
        dark = self.mode == "Dark"
        filled = appearance == "Filled"
        outlined = appearance == "Outlined"
        page = self.surface.background
        background = page
        if filled:
            background = seed.tone((0.72 if dark else 0.38) if selected else (0.8 if dark else 0.45))
        elif appearance == "Soft" or selected:
            background = seed.tone((0.38 if dark else 0.86) if selected else (0.32 if dark else 0.92), 0.35)
        chroma = 0.06 if filled else 0.7
        foreground = _readable(seed, background, chroma)
        hovered = background.mix(foreground, 0.08)
        pressed = background.mix(foreground, 0.14)
        disabled = background.mix(page, 0.65)
        border = self.outline if outlined else background
        return ControlColors(
            ControlState(background, foreground, border),
            ControlState(hovered, _readable(seed, hovered, chroma), self.outline if outlined else hovered),
            ControlState(pressed, _readable(seed, pressed, chroma), self.outline if outlined else pressed),
            ControlState(disabled, foreground.mix(disabled, 0.6), border.mix(page, 0.65)),
            _readable(seed, page, 0.8))


def generate_theme(definition, mode="Light"):
    d = definition
    for seed in (d.primary, d.secondary or d.primary, d.neutral or d.primary, d.success, d.warning, d.danger, d.info):
        if seed.alpha() != 1.0:
            raise ValueError("Theme seeds must be opaque")
    neutral = _neutral_seed(d)
    dark = mode == "Dark"
    canvas = neutral.tone(0.15 if dark else 0.98)
    surface = neutral.tone(0.2 if dark else 0.96)
    raised = neutral.tone(0.26 if dark else 1.0)
    return Theme(definition, mode, ColorPair(canvas, _readable(neutral, canvas, 0.2)),
                 ColorPair(surface, _readable(neutral, surface, 0.2)), ColorPair(raised, _readable(neutral, raised, 0.2)),
                 _readable(neutral, surface, 0.1, True), neutral.tone(0.65 if dark else 0.5),
                 neutral.tone(0.35 if dark else 0.85), BLACK.with_opacity(0.45))


@dataclass(frozen=True)
class ThemeOverride:
    mode: Optional[str] = None
    primary: Optional[Color] = None
    secondary: Optional[Color] = None
    neutral: Optional[Color] = None
    success: Optional[Color] = None
    warning: Optional[Color] = None
    danger: Optional[Color] = None
    info: Optional[Color] = None


def _inherit(parent, override):
    d, o = parent.definition, override
    definition = ThemeDefinition(o.primary or d.primary, o.secondary or d.secondary, o.neutral or d.neutral,
                                 o.success or d.success, o.warning or d.warning, o.danger or d.danger, o.info or d.info)
    return generate_theme(definition, o.mode or parent.mode)


class ThemeTree:
    def __init__(self):
        self.updating = False
        self.pending = []

    def submit(self, action):
        self.pending.append(action)
        if self.updating:
            return
        self.updating = True
        failure = None
        try:
            while self.pending:
                batch, self.pending = self.pending, []
                for queued in batch:
                    try:
                        queued()
                    except Exception as error:  # noqa: BLE001 - the first failure leaves after the drain
                        failure = failure or error
        finally:
            self.updating = False
        if failure:
            raise failure


class ThemeNode:
    def __init__(self, tree, snapshot, parent, local_override):
        self.tree, self.snapshot, self.parent, self.local_override = tree, snapshot, parent, local_override
        self.closed = False
        self.children = []
        self.listeners = []

    def submit(self, action):
        if self.closed:
            raise ValueError("Theme source is closed")
        self.tree.submit(lambda: None if self.closed else action())

    def watch(self, changed):
        listener = ThemeListener(self, changed)
        self.listeners.append(listener)
        if self.tree.updating:
            listener.deliver(self.snapshot)
        else:
            self.submit(lambda: listener.deliver(self.snapshot))
        return listener

    def scope(self, override):
        child = ThemeNode(self.tree, _inherit(self.snapshot, override), self, override)
        self.children.append(child)
        return child

    def configure(self, definition, mode):
        if self.snapshot.definition == definition and self.snapshot.mode == mode:
            return
        _publish(self.changes_for(generate_theme(definition, mode)))

    def changes_for(self, next_theme):
        if self.closed or self.snapshot == next_theme:
            return []
        changes = [(self, next_theme)]
        for child in self.children:
            changes.extend(child.changes_for(_inherit(next_theme, child.local_override)))
        return changes

    def set_mode(self, mode):
        self.submit(lambda: self.configure(self.snapshot.definition, mode))


def _publish(changes):
    for node, theme in changes:
        node.snapshot = theme
    deliveries = [(listener, theme) for node, theme in changes for listener in node.listeners]
    failure = None
    for listener, theme in deliveries:
        try:
            listener.deliver(theme)
        except Exception as error:  # noqa: BLE001 - every listener hears of the change
            failure = failure or error
    if failure:
        raise failure


class ThemeListener:
    def __init__(self, node, changed):
        self.node, self.changed, self.closed = node, changed, False

    def deliver(self, theme):
        if self.closed or self.node is None or self.changed is None or self.node.closed:
            return
        self.changed(theme)


def _declared(name, color):
    return name + ": " + color.hex() + ";"


def _state_css(prefix, state):
    return (_declared(prefix + "-background", state.background) + _declared(prefix + "-foreground", state.foreground)
            + _declared(prefix + "-border", state.border))


def theme_css(theme):
    """The style sheet of the theme's 681 variables, as the kit root publishes it."""
    css = (_declared("-vesk-canvas", theme.canvas.background) + _declared("-vesk-text", theme.canvas.foreground)
           + _declared("-vesk-surface", theme.surface.background)
           + _declared("-vesk-surface-raised", theme.surface_raised.background)
           + _declared("-vesk-divider", theme.divider) + _declared("-vesk-muted", theme.text_muted)
           + _declared("-vesk-outline", theme.outline)
           + _declared("-vesk-focus", theme.control("Primary").focus_ring) + _declared("-vesk-scrim", theme.scrim))
    for tone in TONES:
        for appearance in APPEARANCES:
            for selected in (False, True):
                colors = theme.control(tone, appearance, selected)
                prefix = "-vesk-" + tone.lower() + "-" + appearance.lower() + ("-selected" if selected else "")
                css += (_state_css(prefix + "-normal", colors.normal) + _state_css(prefix + "-hovered", colors.hovered)
                        + _state_css(prefix + "-pressed", colors.pressed)
                        + _state_css(prefix + "-disabled", colors.disabled))
    return css


def _inline(name, value):
    return name + ":" + value + ";"


def fx_theme_style(theme, role):
    """The inline theme style of a node of the role."""
    return InlineStyles(theme).style(role)


class ThemeStyles:
    """The inline styles of the theme last asked for, by role."""

    def __init__(self):
        self.last = None

    def style(self, theme, role):
        if self.last is None or self.last.theme != theme:
            self.last = InlineStyles(theme)
        return self.last.style(role)


class InlineStyles:
    """The inline styles of one theme: the shared parts at once, the danger
    control when a role first needs it, each role's style when first asked."""

    def __init__(self, theme):
        self.theme = theme
        self.primary = theme.control("Primary", "Filled")
        self.page = (_inline("-vesk-canvas", theme.canvas.background.hex())
                     + _inline("-vesk-surface", theme.surface.background.hex())
                     + _inline("-vesk-surface-raised", theme.surface_raised.background.hex())
                     + _inline("-vesk-outline", theme.outline.hex()) + _inline("-vesk-divider", theme.divider.hex())
                     + _inline("-vesk-text", theme.surface.foreground.hex())
                     + _inline("-vesk-text-muted", theme.text_muted.hex()))
        self.background = (_inline("-fx-background", theme.surface.background.hex())
                           + _inline("-fx-control-inner-background", theme.surface_raised.background.hex()))
        self.focus = (_inline("-fx-focus-color", self.primary.focus_ring.hex())
                      + _inline("-fx-faint-focus-color", "transparent"))
        self.danger = None
        self.made = {}

    def style(self, role):
        known = self.made.get(role)
        if known is not None:
            return known
        theme = self.theme
        text, base = theme.surface.foreground, theme.surface.background
        if role == "Muted":
            text = theme.text_muted
        elif role == "Primary":
            text, base = self.primary.normal.foreground, self.primary.normal.background
        elif role == "Destructive":
            if self.danger is None:
                self.danger = theme.control("Danger", "Filled").normal
            text, base = self.danger.foreground, self.danger.background
        text_hex = text.hex()
        style = (self.page + _inline("-fx-base", base.hex()) + self.background
                 + _inline("-fx-text-base-color", text_hex) + _inline("-fx-text-fill", text_hex) + self.focus)
        if role == "Card":
            style += _inline("-fx-background-color", "-vesk-surface-raised")
        self.made[role] = style
        return style


def fx_configuration_style(font_family="System", font_size=14.0):
    """The inline font style; the size in the guest Double's text ("14.0")."""
    family = font_family.replace("\\", "\\\\").replace('"', '\\"')
    return '-fx-font-family:"' + family + '";-fx-font-size:' + repr(float(font_size)) + "px;"


def startup():
    root = ThemeNode(ThemeTree(), generate_theme(ThemeDefinition(Color.parse("#414951"))), None, ThemeOverride())
    return len(theme_css(root.snapshot))


class StyledNode:
    """A mounted themed node: its inline theme style for its role and its font
    style; the kit root publishes the style sheet before its font style."""

    def __init__(self, tally, styles, role, root=False):
        self.tally, self.styles, self.role, self.root, self.style = tally, styles, role, root, ""

    def theme(self, theme):
        own = theme_css(theme) if self.root else self.styles.style(theme, self.role)
        self.style = own + fx_configuration_style()
        self.tally.characters += len(self.style)


class Tally:
    characters = 0


ROLES = ("Default", "Title", "Muted", "Primary", "Destructive", "Card")


class SwitchFixture:
    """The manager, its 39 scopes, and the mounted tree over them: each source
    has its provider over a column of its texts and the providers of its
    scopes, and every mounted node watches its source, in mount order; the 300
    texts and the kit root (the first provider) restyle themselves."""

    def __init__(self):
        self.root = ThemeNode(ThemeTree(), generate_theme(ThemeDefinition(Color.parse("#414951"))), None,
                              ThemeOverride())
        self.tally = Tally()
        self.styles = ThemeStyles()
        sources = [self.root]
        children = [[]]
        level = [0]
        overrides = (ThemeOverride(danger=Color.parse("#8E24AA")), ThemeOverride(primary=Color.parse("#00695C")),
                     ThemeOverride())
        for _ in range(3):
            following = []
            for parent in level:
                for override in overrides:
                    following.append(len(sources))
                    children[parent].append(len(sources))
                    children.append([])
                    sources.append(sources[parent].scope(override))
            level = following
        texts = [[] for _ in sources]
        for i in range(300):
            texts[i % len(sources)].append(ROLES[i % 6])
        self._mount(0, sources, children, texts)

    def _mount(self, index, sources, children, texts):
        source = sources[index]
        provider = StyledNode(self.tally, self.styles, "Default", root=True) if index == 0 else None
        source.watch(provider.theme if provider else lambda theme: None)
        source.watch(lambda theme: None)  # the column
        for role in texts[index]:
            source.watch(StyledNode(self.tally, self.styles, role).theme)
        for child in children[index]:
            self._mount(child, sources, children, texts)

    def flip(self):
        self.root.set_mode("Dark")
        self.root.set_mode("Light")


def main():
    name, rounds = sys.argv[1], int(sys.argv[2])
    if name == "startup":
        startup()
        start = time.perf_counter_ns()
        size = sum(startup() for _ in range(rounds))
        elapsed = time.perf_counter_ns() - start
        check = size
    else:
        fixture = SwitchFixture()
        fixture.flip()
        fixture.tally.characters = 0
        start = time.perf_counter_ns()
        for _ in range(rounds):
            fixture.flip()
        elapsed = time.perf_counter_ns() - start
        check = fixture.tally.characters
    print(f"seconds {elapsed / 1e9:.9f}")
    print(f"check {check}")


if __name__ == "__main__":
    main()
