// Memoised panels whose callback inputs are stable wrappers that always call the latest function,
// so a panel re-renders only when its data inputs change.
import { memo, useMemo, useRef, type ComponentType } from "react";

type Callback = (...args: never[]) => unknown;

export function withStableCallbacks<P extends object, K extends keyof P>(Component: ComponentType<P>, callbacks: readonly K[]): ComponentType<P> {
  const Memo = memo(Component) as unknown as ComponentType<P>;
  function Stable(props: P) {
    const latest = useRef(props);
    latest.current = props;
    const stable = useMemo(
      () => Object.fromEntries(callbacks.map((k) => [k, (...args: never[]) => (latest.current[k] as Callback)(...args)])) as Partial<P>,
      [],
    );
    return <Memo {...props} {...stable} />;
  }
  Stable.displayName = `Stable(${Component.displayName ?? Component.name})`;
  return Stable;
}
