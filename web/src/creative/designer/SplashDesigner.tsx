// The designer's splash variant, as the Splash section shows it in custom mode.
import { provideSplashDesigner, type SplashDesignerProps } from "../../shared/design/splashDesigner";
import { EditorWorkspace } from "./EditorWorkspace";

export function SplashDesigner({ toolbarStart, toolbarEnd, start }: SplashDesignerProps) {
  return <EditorWorkspace variant="splash" toolbarStart={toolbarStart} toolbarEnd={toolbarEnd} splashStart={start} />;
}

provideSplashDesigner(SplashDesigner);
