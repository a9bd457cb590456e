"""Where the window's focus is while an action runs, read in the page every 50 ms from before the
key press until the action has settled: a control that turns disabled or is replaced while it is
busy drops the focus to the page body for a moment, which a look once the action is over never
sees (web/tests/focusSampler.ts does the same in Chromium)."""
import json

from webdriver import wait_until

START = """
    const describe = () => {
        // Laid out first, as a drawn frame would be: the page drops a focus it can no longer hold then.
        void document.body.offsetWidth;
        const el = document.activeElement;
        if (!el || el === document.body || el === document.documentElement) return "body";
        return el.tagName.toLowerCase() + ' "' + (el.getAttribute("aria-label") ?? el.textContent ?? "").trim().slice(0, 40) + '"';
    };
    const samples = [describe()];
    const timer = setInterval(() => samples.push(describe()), 50);
    window.focusSamples = samples;
    window.focusSampler = () => { clearInterval(timer); samples.push(describe()); return samples; };
    return true;
"""

ENTER = "\ue007"


def focus_button(session, text, scope="button"):
    """Puts the focus on the enabled button whose text is `text`, as Tab would; answers whether it did."""
    return session.wait_for(f"""
        const b = [...document.querySelectorAll({json.dumps(scope)})].find(
            b => b.textContent.trim() === {json.dumps(text)} && !b.disabled);
        if (b) b.focus();
        return Boolean(b) && document.activeElement === b;
    """)


def press_enter_sampling_focus(session, settled):
    """Presses Enter on the focused control and samples the focus until `settled()` answers a
    truthy value (it waits itself: on the page, or on what the fakes were asked); answers that
    value and the samples ("body" for the page body)."""
    session.run(START)
    session.keys(("down", ENTER), ("up", ENTER))
    done = settled()
    samples = session.run("return window.focusSampler();")
    return done, samples


def while_held(session, control, held, settled):
    """A `settled` for press_enter_sampling_focus that makes the action last: once `held()` says
    the fake holds the action's request, the sampler goes on to ten samples before `control` releases it
    (talvoy-fakes' control line), and then `settled()` is waited for."""
    def wait():
        sampled = wait_until(held) and session.wait_for("return window.focusSamples.length > 10;")
        released = control({"release": True}) == {"ok": True}
        return sampled and released and settled()
    return wait


def on_body(samples):
    return [i for i, s in enumerate(samples) if s == "body"]
