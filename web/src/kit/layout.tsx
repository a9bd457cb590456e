import {
  cloneElement,
  forwardRef,
  isValidElement,
  useCallback,
  useEffect,
  useId,
  useRef,
  useState,
  type CSSProperties,
  type HTMLAttributes,
  type ReactElement,
  type ReactNode,
} from "react";
import { mergeClasses } from "./classes";
import { ChevronIcon } from "./icons";
import { HelpHint } from "./inputs";
import { CompactScope, ToneScope, type Tone } from "./scopes";

type Base = { className?: string; children?: ReactNode };

export function Page({ width = "content", className, children }: Base & { width?: "form" | "content" | "wide" }) {
  return (
    <div className={mergeClasses("tv-page", className)}>
      <div className={`tv-page-column tv-page-${width}`}>{children}</div>
    </div>
  );
}

export function PageHeader({ title, hint, actions, className }: { title: ReactNode; hint?: ReactNode; actions?: ReactNode; className?: string }) {
  return (
    <header className={mergeClasses("tv-page-header", className)}>
      <h1 tabIndex={-1}>{title}</h1>
      {hint && <HelpHint text={hint} />}
      {actions && <div className="tv-actions">{actions}</div>}
    </header>
  );
}

export interface SectionProps extends Base {
  title?: ReactNode;
  hint?: ReactNode;
  actions?: ReactNode;
  collapsible?: boolean;
  defaultOpen?: boolean;
}

export function Section({ title, hint, actions, collapsible = false, defaultOpen = true, className, children }: SectionProps) {
  const [open, setOpen] = useState(defaultOpen);
  const bodyId = useId();
  const shown = !collapsible || open;
  return (
    <section className={mergeClasses("tv-section", className)}>
      {(title || actions) && (
        <div className="tv-section-head">
          {collapsible ? (
            <button type="button" className="tv-section-toggle" aria-expanded={open} aria-controls={bodyId} onClick={() => setOpen(!open)}>
              <ChevronIcon className={open ? undefined : "is-turned"} />
              <h2>{title}</h2>
            </button>
          ) : (
            <h2>{title}</h2>
          )}
          {hint && <HelpHint text={hint} />}
          {shown && actions && <div className="tv-actions">{actions}</div>}
        </div>
      )}
      {shown && <div id={bodyId}>{children}</div>}
    </section>
  );
}

export function Card({ className, ...rest }: HTMLAttributes<HTMLDivElement>) {
  return <div className={mergeClasses("tv-card", className)} {...rest} />;
}

export function SettingsCard({ className, children }: Base) {
  return <div className={mergeClasses("tv-settings-card", className)}>{children}</div>;
}

export function CardHeader({ title, icon, hint, actions }: { title: ReactNode; icon?: ReactNode; hint?: ReactNode; actions?: ReactNode }) {
  return (
    <div className="tv-card-header">
      {icon}
      <h2>{title}</h2>
      {hint && <HelpHint text={hint} />}
      {actions && <div className="tv-actions">{actions}</div>}
    </div>
  );
}

export function SettingsRow({ label, hint, children }: { label: ReactNode; hint?: ReactNode; children?: ReactNode }) {
  return (
    <div className="tv-settings-row">
      <div className="tv-settings-label">
        {label}
        {hint && <HelpHint text={hint} />}
      </div>
      <div>{children}</div>
    </div>
  );
}

export function EmptyState({ icon, title, description, action }: { icon?: ReactNode; title: ReactNode; description?: ReactNode; action?: ReactNode }) {
  return (
    <div className="tv-empty">
      {icon}
      <h3>{title}</h3>
      {description && <p>{description}</p>}
      {action}
    </div>
  );
}

/** A side list beside its content; below 1100 px of width the list goes above the content. */
export function SidebarLayout({ sidebar, label, sidebarWidth = 240, children }: { sidebar: ReactNode; label: string; sidebarWidth?: number; children?: ReactNode }) {
  return (
    <div className="tv-sidebar-layout" style={{ "--tv-sidebar-width": `${sidebarWidth}px` } as CSSProperties}>
      <aside className="tv-sidebar" aria-label={label}>
        {sidebar}
      </aside>
      <div className="tv-sidebar-main">{children}</div>
    </div>
  );
}

export function SidebarHeading({ children, action }: { children: ReactNode; action?: ReactNode }) {
  return (
    <div className="tv-sidebar-heading">
      <span>{children}</span>
      {action}
    </div>
  );
}

export function SidebarItem({ active, icon, label, trailing, onClick }: { active?: boolean; icon?: ReactNode; label: ReactNode; trailing?: ReactNode; onClick?: () => void }) {
  return (
    <button type="button" aria-current={active ? "page" : undefined} className={mergeClasses("tv-sidebar-item", active && "is-active")} onClick={onClick}>
      {icon}
      <span className="tv-sidebar-label">{label}</span>
      {trailing}
    </button>
  );
}

export const Toolbar = forwardRef<HTMLDivElement, Base>(function Toolbar({ className, children }, ref) {
  return (
    <div ref={ref} role="toolbar" className={mergeClasses("tv-toolbar", className)}>
      <CompactScope compact>{children}</CompactScope>
    </div>
  );
});

/** A ref to attach and whether that element is narrower than `width` (true until measured). */
export function useCompactToolbar<T extends HTMLElement = HTMLDivElement>(width = 960): [(el: T | null) => void, boolean] {
  const [compact, setCompact] = useState(true);
  const observer = useRef<ResizeObserver | null>(null);
  const ref = useCallback(
    (el: T | null) => {
      observer.current?.disconnect();
      observer.current = null;
      if (!el) return;
      const measure = () => setCompact(el.getBoundingClientRect().width < width);
      measure();
      if (typeof ResizeObserver !== "undefined") {
        observer.current = new ResizeObserver(measure);
        observer.current.observe(el);
      }
    },
    [width],
  );
  useEffect(() => () => observer.current?.disconnect(), []);
  return [ref, compact];
}

export function FloatingToolbar({ tone = "light", className, children }: Base & { tone?: Tone }) {
  return <div className={mergeClasses("tv-floating-toolbar", `tv-tone-${tone}`, className)}>{children}</div>;
}

export function Panel({ tone = "light", className, children }: Base & { tone?: Tone }) {
  return (
    <div className={mergeClasses("tv-panel", `tv-tone-${tone}`, className)}>
      <ToneScope tone={tone} size="sm">
        {children}
      </ToneScope>
    </div>
  );
}

export function PanelHeader({ title, hint, meta, actions }: { title: ReactNode; hint?: ReactNode; meta?: ReactNode; actions?: ReactNode }) {
  return (
    <div className="tv-panel-header">
      <h3>{title}</h3>
      {meta && <span className="tv-meta">{meta}</span>}
      {hint && <HelpHint text={hint} />}
      {actions && <div className="tv-actions">{actions}</div>}
    </div>
  );
}

/** A section of a panel; `heading` makes its title a heading of that level. */
export function PanelSection({
  title,
  heading,
  hint,
  actions,
  children,
}: {
  title?: ReactNode;
  heading?: "h2" | "h3" | "h4";
  hint?: ReactNode;
  actions?: ReactNode;
  children?: ReactNode;
}) {
  const Title = heading ?? "span";
  return (
    <div className="tv-panel-section">
      {(title || actions) && (
        <div className="tv-panel-section-title">
          <Title>{title}</Title>
          {hint && <HelpHint text={hint} />}
          {actions && <div className="tv-actions">{actions}</div>}
        </div>
      )}
      {children}
    </div>
  );
}

export function PropertyRow({ label, hint, align = "center", children }: { label: ReactNode; hint?: ReactNode; align?: "center" | "start"; children: ReactElement }) {
  const generated = useId();
  const props = (isValidElement(children) ? children.props : {}) as { id?: string };
  const id = props.id ?? generated;
  return (
    <div className={mergeClasses("tv-property-row", align === "start" && "is-start")}>
      <label htmlFor={id} className="tv-property-label">
        {label}
        {hint && <HelpHint text={hint} />}
      </label>
      {isValidElement(children) ? cloneElement(children as ReactElement<{ id?: string }>, { id }) : children}
    </div>
  );
}

export function PropertyGrid({ columns = "1fr 1fr", children }: { columns?: string; children?: ReactNode }) {
  return (
    <div className="tv-property-grid" style={{ gridTemplateColumns: columns }}>
      {children}
    </div>
  );
}
