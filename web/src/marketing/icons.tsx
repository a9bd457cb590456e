// Icons only the Marketing section draws.
import type { ReactNode } from "react";
import { Svg, type IconProps } from "../kit/icons";

function icon(children: ReactNode) {
  return function Icon(props: IconProps) {
    return <Svg {...props}>{children}</Svg>;
  };
}

export const SyncIcon = icon(<path d="M21 12a9 9 0 0 1-15.4 6.4L3 16M3 12a9 9 0 0 1 15.4-6.4L21 8M21 3v5h-5M3 21v-5h5" />);
export const PlusIcon = icon(<path d="M12 5v14M5 12h14" />);
export const TargetIcon = icon(<><circle cx="12" cy="12" r="9" /><circle cx="12" cy="12" r="5" /><circle cx="12" cy="12" r="1" /></>);
export const KeyIcon = icon(<><circle cx="7.5" cy="15.5" r="4.5" /><path d="m10.7 12.3 9.8-9.8M17 6l3 3M15 8l2 2" /></>);
