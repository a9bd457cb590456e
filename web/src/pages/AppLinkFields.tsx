// The app-link fields of the website: Apple's team and bundle ids, the Android package and its
// signing fingerprints.
import { Field, TextArea, TextInput } from "../kit/inputs";
import type { validateSiteSettings } from "../shared/website/websiteModel";
import type { useSiteEditor } from "./useSiteEditor";

export function AppLinkFields({
  editor,
  errors,
}: {
  editor: ReturnType<typeof useSiteEditor>;
  errors: ReturnType<typeof validateSiteSettings>;
}) {
  const { state } = editor;
  return (
    <>
      <Field
        label="Apple Team ID"
        hint="The Team ID in the membership details of your Apple developer account."
        error={errors.appleTeamId}
      >
        <TextInput
          value={state.settings.appLinks.appleTeamId ?? ""}
          maxLength={10}
          placeholder="ABCDE12345"
          onChange={(e) =>
            editor.editSettings((s) => ({
              ...s,
              appLinks: {
                ...s.appLinks,
                appleTeamId: e.target.value.toUpperCase(),
              },
            }))
          }
        />
      </Field>
      <Field label="Bundle ID" error={errors.iosBundleId}>
        <TextInput
          value={state.settings.appLinks.iosBundleId ?? ""}
          placeholder={editor.answer?.defaults.iosBundleId ?? "com.example.app"}
          onChange={(e) =>
            editor.editSettings((s) => ({
              ...s,
              appLinks: { ...s.appLinks, iosBundleId: e.target.value },
            }))
          }
        />
      </Field>
      <Field label="Android package" error={errors.androidPackage}>
        <TextInput
          value={state.settings.appLinks.androidPackage ?? ""}
          placeholder={
            editor.answer?.defaults.androidPackage ?? "com.example.app"
          }
          onChange={(e) =>
            editor.editSettings((s) => ({
              ...s,
              appLinks: { ...s.appLinks, androidPackage: e.target.value },
            }))
          }
        />
      </Field>
      <Field
        label="SHA-256 fingerprints"
        hint="Play Console → Test and release → App signing. One per line."
        error={errors.androidFingerprints}
      >
        <TextArea
          rows={3}
          value={(state.settings.appLinks.androidFingerprints ?? []).join("\n")}
          onChange={(e) =>
            editor.editSettings((s) => ({
              ...s,
              appLinks: {
                ...s.appLinks,
                androidFingerprints: e.target.value.split("\n"),
              },
            }))
          }
        />
      </Field>
    </>
  );
}
