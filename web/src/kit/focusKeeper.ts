import { useEffect } from "react";
import { forgetAddedInDialogs, isDismissing, noteAddedInDialogs, replacementInDialog } from "./dialogReplacement";
import { FOCUSABLE, focusableIn } from "./focusable";

// When the focused control leaves the page (its view re-rendered it, a confirmation removed it, an
// action disabled it) the browser drops the focus to the page body, where a keyboard user has lost
// their place. The keeper notices that and puts the focus back on the control that replaced it, or
// else on the nearest control still there.

/** How long a lost control's place is kept while its replacement may still be on its way (a busy one: while it is busy). */
const WAIT_MS = 3000;

let lastFocused: HTMLElement | null = null;
let pending: { lost: HTMLElement; until: number } | null = null;
let scheduled = false;
let installs = 0;
let observer: MutationObserver | null = null;
/** The keeper's timers still to fire: cleared when its last root goes, whose page may go with it. */
const timers = new Set<ReturnType<typeof setTimeout>>();

function later(run: () => void, ms: number) {
  const timer = setTimeout(() => {
    timers.delete(timer);
    run();
  }, ms);
  timers.add(timer);
}

/** A control's name: its aria-label, else its labels' text (a field, a radio), else its own text. */
function nameOf(el: Element): string {
  const labels = (el as HTMLInputElement).labels;
  const text = el.getAttribute("aria-label") ?? (labels && labels.length > 0 ? Array.from(labels, (l) => l.textContent).join(" ") : el.textContent);
  return (text ?? "").trim();
}

/** The names of focused fields, noted while they are on the page: a removed field no longer finds its label. */
const names = new WeakMap<Element, string>();
/** Every focused control's name when it took the focus: one renamed since then became another control. */
const focusedNames = new WeakMap<Element, string>();

/**
 * A control's name without its row's words: a row control's `data-like` ("Section options" of
 * "Section options: Features"), else its name without the words only a screen reader gets
 * ("Hide" of "Hide iPhone 15"). The same control of the next row has the same one.
 */
function likeName(el: Element): string {
  const like = el.getAttribute("data-like");
  if (like !== null) return like;
  if (el.getAttribute("aria-label") !== null || !el.querySelector(".u-sr-only")) return nameOf(el);
  const spoken = Array.from(el.querySelectorAll(".u-sr-only"), (s) => s.textContent ?? "").join("");
  return (el.textContent ?? "").replace(spoken, "").trim();
}

const isSame = (a: Element, lost: Element) =>
  a.tagName === lost.tagName && a.getAttribute("role") === lost.getAttribute("role") && a.id === lost.id && nameOf(a) === (names.get(lost) ?? nameOf(lost));

/** A control that became another one since it took the focus: renamed, and not at work. */
const becameAnother = (el: Element) => el.getAttribute("aria-busy") !== "true" && focusedNames.has(el) && focusedNames.get(el) !== nameOf(el);

/**
 * A control kept focusable while disabled (a kit button keeps the focus it had, marked
 * aria-disabled) that has since become another control. It holds the focus only until the keeper
 * finds it its place, as for one removed.
 */
const heldAsAnother = (el: Element) => el.getAttribute("aria-disabled") === "true" && becameAnother(el);

const canTakeFocus = (el: HTMLElement) => el.isConnected && !(el as HTMLButtonElement).disabled && !el.closest("[hidden],[inert]") && !heldAsAnother(el);

interface Step {
  node: HTMLElement;
  prev: Element | null;
  next: Element | null;
}

/** Each focused control's ancestors with the siblings before and after each, noted while it is on the page. */
const places = new WeakMap<HTMLElement, Step[]>();

function notePlace(el: HTMLElement) {
  const path: Step[] = [];
  for (let node: HTMLElement | null = el; node && node !== document.body; node = node.parentElement)
    path.push({ node, prev: node.previousElementSibling, next: node.nextElementSibling });
  places.set(el, path);
  if ((el as HTMLInputElement).labels?.length) names.set(el, nameOf(el));
  focusedNames.set(el, nameOf(el));
}

/** Whether `el` stands between the siblings that enclosed the removed part (those still on the page). */
function inGap(el: HTMLElement, gap: Step | undefined): boolean {
  if (!gap) return true;
  const { prev, next } = gap;
  if (prev?.isConnected && (prev.contains(el) || !(prev.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING))) return false;
  if (next?.isConnected && (next.contains(el) || !(next.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_PRECEDING))) return false;
  return true;
}

/**
 * The control of `scope` that stands for `lost` (same kind, role and name), able to take the focus
 * or not. It must stand where the removed part stood (`gap`): a like-named control of another row
 * (each row's "Delete") is a neighbour, not a replacement.
 */
function successorIn(scope: HTMLElement, lost: HTMLElement, gap?: Step): HTMLElement | undefined {
  const alike = Array.from(scope.querySelectorAll<HTMLElement>(lost.tagName)).filter((el) => el !== lost && isSame(el, lost) && inGap(el, gap));
  return alike.find(canTakeFocus) ?? alike[0];
}

/** Whether `el` comes after the removed part, as its following sibling or past it. */
function afterGap(el: HTMLElement, { prev, next }: Step): boolean {
  if (next?.isConnected) return next === el || next.contains(el) || Boolean(next.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING);
  if (prev?.isConnected) return !prev.contains(el) && Boolean(prev.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING);
  return false;
}

/**
 * The first like-named control after a removed part, when none stands in its place: the next
 * row's "Delete" once a row went, the scene strip's "Add scene" once the first scene replaced the
 * empty state's.
 */
function followingAlike(scope: HTMLElement, lost: HTMLElement, gap: Step): HTMLElement | undefined {
  const alike = (el: Element) => el.tagName === lost.tagName && el.getAttribute("role") === lost.getAttribute("role") && likeName(el) === likeName(lost);
  return Array.from(scope.querySelectorAll<HTMLElement>(lost.tagName)).find((el) => el !== lost && alike(el) && afterGap(el, gap) && canTakeFocus(el));
}

const kindOf = (el: Element) => `${el.tagName}|${el.getAttribute("role") ?? ""}`;

/**
 * The control of what now stands where the removed part (`gap.node`) stood, a view that replaced
 * it: the one of `lost`'s kind (tag and role) at the place `lost` had among the removed part's
 * controls of that kind; else, by place among all its controls; else the replacement's last.
 */
function replacementOf(lost: HTMLElement, gap: Step, controls: HTMLElement[]): HTMLElement | undefined {
  const standing = controls.filter((el) => inGap(el, gap));
  if (standing.length === 0) return undefined;
  const at = (list: HTMLElement[], place: number) => list[Math.min(Math.max(0, place), list.length - 1)];
  // The removed part is off the page but whole: where `lost` stood in it can still be read.
  const removed = Array.from(gap.node.querySelectorAll<HTMLElement>(FOCUSABLE));
  const alike = standing.filter((el) => kindOf(el) === kindOf(lost));
  if (alike.length > 0) return at(alike, removed.filter((el) => kindOf(el) === kindOf(lost)).indexOf(lost));
  return at(standing, removed.indexOf(lost));
}

/** On the page and shown: not removed, not inside a hidden or inert part. */
const standing = (node: Element) => node.isConnected && !node.closest("[hidden],[inert]");

/**
 * Where the focus belongs once `lost` can no longer hold it: the control now standing where it
 * stood (same kind, role and name; for a part that was hidden rather than removed, anywhere around
 * it, as a panel shown in its stead), else the first like-named control after its removed part,
 * else the control at its place in what replaced its removed part, else the control that followed it in its nearest remaining container (the one before it
 * when it was last), else the dialog it was in; null when only the whole page is left. "wait" when
 * it or its successor is there but busy (disabled) and `patient`.
 */
export function focusTargetFor(lost: HTMLElement, patient = false): HTMLElement | "wait" | null {
  const path = places.get(lost) ?? [{ node: lost, prev: null, next: null }];
  const at = path.findIndex((step) => standing(step.node));
  // Disabled while it works: it gets the focus back when done.
  if (at === 0 && patient) return "wait";
  const part = at > 0 ? path[at - 1] : undefined;
  const removed = part !== undefined && !part.node.isConnected;
  const scope = at < 0 ? document.body : path[at]!.node;
  const same = successorIn(scope, lost, removed ? part : undefined) ?? (removed ? followingAlike(scope, lost, part) : undefined);
  if (same && canTakeFocus(same)) return same;
  if (same && patient) return "wait";
  if (at < 0) return null;
  // Widens to the enclosing containers until one holds a control (the page itself does not count).
  for (let i = at; i < path.length; i++) {
    const scope = path[i]!.node;
    const controls = withoutDismissing(focusableIn(scope).filter((el) => el !== lost), lost);
    const next = i > 0 ? path[i - 1]!.next : null;
    const after = next?.isConnected
      ? controls.find((el) => next === el || next.contains(el) || next.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING)
      : undefined;
    const inPlace = i === at && removed ? replacementOf(lost, part, controls) : undefined;
    const found = inPlace ?? after ?? controls[controls.length - 1] ?? (scope.getAttribute("role") === "dialog" ? scope : undefined);
    if (found) return found;
  }
  return null;
}

/** In a dialog, the controls that do not dismiss it, when there are any: the focus is not handed to "Cancel". */
function withoutDismissing(controls: HTMLElement[], lost: HTMLElement): HTMLElement[] {
  if (!dialogAround(lost)) return controls;
  const kept = controls.filter((el) => !isDismissing(el, nameOf(el)));
  return kept.length > 0 ? kept : controls;
}

/** The dialog `el` is (or was, before it was removed) in. */
function dialogAround(el: HTMLElement): HTMLElement | null {
  if (el.isConnected) return el.closest<HTMLElement>("[role=dialog]");
  const standing = places.get(el)?.find((step) => step.node.isConnected);
  return standing?.node.closest<HTMLElement>("[role=dialog]") ?? null;
}

/**
 * The new content of a dialog that `lost` gave way to: it was removed with no like-named control in
 * its place, or it stands renamed (a different control now) and is no longer at work.
 */
function replacedInDialog(lost: HTMLElement): HTMLElement | undefined {
  const dialog = dialogAround(lost);
  if (!dialog) return undefined;
  const replaced = lost.isConnected ? becameAnother(lost) : successorIn(dialog, lost) === undefined;
  return replaced ? replacementInDialog(lost, dialog, nameOf) : undefined;
}

/** The focus is on the page itself, or on a control that can no longer take it (disabled, hidden). */
function focusIsLost(): boolean {
  const active = document.activeElement;
  if (!active || active === document.body || active === document.documentElement) return true;
  return active instanceof HTMLElement && !canTakeFocus(active);
}

function mend() {
  scheduled = false;
  if (!focusIsLost()) {
    pending = null;
    return;
  }
  const active = document.activeElement;
  const lost = active instanceof HTMLElement && active !== document.body ? active : (pending?.lost ?? lastFocused);
  if (!lost) return;
  const waiting = pending?.lost === lost;
  if (canTakeFocus(lost)) {
    // Back from its work; a control left otherwise was left on purpose (a click on the page).
    if (waiting) {
      pending = null;
      lost.focus({ preventScroll: true });
    }
    return;
  }
  const replacement = replacedInDialog(lost);
  if (replacement) {
    pending = null;
    replacement.focus({ preventScroll: true });
    return;
  }
  // A control marked busy (a render, an upload) is waited for as long as it works; others for a
  // while; one that became another control not at all.
  const busy = lost.isConnected && lost.getAttribute("aria-busy") === "true";
  const target = focusTargetFor(lost, !heldAsAnother(lost) && (busy || !waiting || pending!.until > Date.now()));
  if (target === "wait" || target === null) {
    if (!waiting) wait(lost);
    return;
  }
  pending = null;
  target.focus({ preventScroll: true });
}

function schedule() {
  if (scheduled || installs === 0) return;
  scheduled = true;
  // After the current task: a dialog's own hand-back of the focus goes first.
  later(mend, 0);
}

function wait(lost: HTMLElement) {
  if (installs === 0) return;
  pending = { lost, until: Date.now() + WAIT_MS };
  // Looked at again when the wait is over, even if nothing changes meanwhile.
  later(schedule, WAIT_MS + 10);
}

/** The control that had the focus last, while the focus is lost (on the page body); else null. */
export function lostFocusOwner(): HTMLElement | null {
  return focusIsLost() ? (pending?.lost ?? lastFocused) : null;
}

/** Asks the keeper to find `lost` a replacement once the page has changed. */
export function keepFocusPlaceOf(lost: HTMLElement): void {
  wait(lost);
  schedule();
}

const onFocusIn = (e: FocusEvent) => {
  if (!(e.target instanceof HTMLElement)) return;
  lastFocused = e.target;
  notePlace(e.target);
  forgetAddedInDialogs();
  pending = null;
};

/** Keeps the focus off the page body while any component calling this is mounted. */
export function useFocusKeeper(): void {
  useEffect(() => {
    if (installs++ === 0) {
      document.addEventListener("focusin", onFocusIn, true);
      observer = new MutationObserver((records) => {
        noteAddedInDialogs(records);
        if (focusIsLost()) schedule();
      });
      observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ["disabled", "hidden", "inert", "aria-disabled", "aria-busy"] });
    }
    return () => {
      if (--installs > 0) return;
      document.removeEventListener("focusin", onFocusIn, true);
      observer?.disconnect();
      observer = null;
      lastFocused = null;
      pending = null;
      for (const timer of timers) clearTimeout(timer);
      timers.clear();
      scheduled = false;
    };
  }, []);
}
