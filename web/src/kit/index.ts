// The component kit every view is built from.
export { mergeClasses } from "./classes";
export { ToneScope, CompactScope, useTone, useCompact, type Tone } from "./scopes";
export { Tooltip } from "./Tooltip";
export { ContextMenu, nextFocusTarget, type MenuAction } from "./ContextMenu";
export { MenuButton, type MenuButtonProps } from "./MenuButton";
export { Dialog, type DialogProps } from "./Dialog";
export { useInertBehind, useModalLayer } from "./inertBehind";
export { useFocusKeeper } from "./focusKeeper";
export { announce } from "./announce";
export { Spoken } from "./spoken";
export { confirmDialog, promptDialog, type ConfirmOptions, type PromptOptions } from "./imperative";
export { useDiscardGuard } from "./useDiscardGuard";
export { Button, IconButton, CopyButton, useFlash, type ButtonProps, type IconButtonProps } from "./Button";
export { TextInput, TextArea, Field, HelpHint } from "./inputs";
export { Select, type SelectProps } from "./Select";
export { PreviewSelect, type PreviewOption } from "./PreviewSelect";
export { ColorPicker, ColorField, EyedropperContext, type PickColor } from "./ColorPicker";
export { normalizeHex, hexToRgb, rgbToHex, rgbToHsv, hsvToRgb, hsvToHex } from "./color";
export { ScrubNumberField } from "./ScrubNumberField";
export { Slider, Checkbox, Switch, ToggleChip, SegmentedControl, OptionCards, RadioList, FilePicker, FileButton } from "./controls";
export {
  Page,
  PageHeader,
  Section,
  Card,
  SettingsCard,
  CardHeader,
  SettingsRow,
  EmptyState,
  SidebarLayout,
  SidebarHeading,
  SidebarItem,
  Toolbar,
  useCompactToolbar,
  FloatingToolbar,
  Panel,
  PanelHeader,
  PanelSection,
  PropertyRow,
  PropertyGrid,
} from "./layout";
export { SplitPane } from "./SplitPane";
export { Notice, ToastStack, Toast, ProgressBar, ProgressMeter, sharePercent, Badge, StatusDot, SaveStateIndicator, type SaveState } from "./status";
export { FailedPanel } from "./panelStates";
export { SetupGuideButton, SetupGuideDialog, type SetupGuide } from "./SetupGuide";
export { MissingImage, SafeImage, corsUrl, FramedMedia, type DeviceGeometry } from "./media";
