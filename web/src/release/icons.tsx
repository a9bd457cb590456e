import type { ReactNode } from "react";
import { Svg, type IconProps } from "../kit/icons";

function icon(children: ReactNode) {
  return function Icon(props: IconProps) {
    return <Svg {...props}>{children}</Svg>;
  };
}

export const RefreshIcon = icon(<><path d="M21 12a9 9 0 1 1-3-6.7L21 8" /><path d="M21 3v5h-5" /></>);
export const UploadIcon = icon(<><path d="M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4" /><path d="m17 8-5-5-5 5M12 3v12" /></>);
export const ExternalIcon = icon(<><path d="M15 3h6v6M10 14 21 3" /><path d="M18 13v6a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h6" /></>);
