// The editor's dialogs, one at a time: the template wizard, the AI's text suggestions, the export,
// the video settings, and the media picker of a role.
import type { BackendClient } from "../../backend";
import { firstFailure } from "../../backend/queryState";
import type { VideoStore } from "./editorDocument";
import { ExportDialog } from "./ExportDialog";
import { MediaPicker } from "./MediaPicker";
import { TemplateWizard } from "./TemplateWizard";
import { TextSuggestionDialog } from "./TextSuggestionDialog";
import type { ScenePicking } from "./useScenePicking";
import type { VideoExport } from "./useVideoExport";
import type { AppleFormat } from "./videoSettings";
import { VideoSettingsDialog } from "./VideoSettingsDialog";
import type { VideoSession, VideoSessionState } from "./videoSession";

export type EditorDialog = "settings" | "template" | "text" | "export";

export interface EditorDialogsProps {
  dialog: EditorDialog | null;
  onDialog: (dialog: EditorDialog | null) => void;
  backend: BackendClient;
  session: VideoSession;
  s: VideoSessionState;
  store: VideoStore;
  projectId: string;
  primaryLanguage: string;
  language: string;
  languages: string[];
  picking: ScenePicking;
  exporting: VideoExport;
  appleFormats: AppleFormat[] | null | undefined;
}

export function EditorDialogs(p: EditorDialogsProps) {
  const { dialog, session, s, store, language, languages, picking, exporting } = p;
  const { picker, library, importFile } = picking;
  const close = () => p.onDialog(null);
  return (
    <>
      {dialog === "template" && (
        <TemplateWizard
          store={store}
          film={s.film}
          name={s.name}
          language={language}
          media={library.media ?? []}
          canLoadMore={library.canLoadMore}
          busy={s.busy}
          progress={s.progress}
          error={s.error}
          onLoadMore={library.loadMore}
          onImport={(file) => void importFile("scene", file)}
          onCreate={(doc, first) => {
            session.commit(doc, first);
            close();
          }}
          onClose={close}
        />
      )}
      {dialog === "text" && (
        <TextSuggestionDialog
          backend={p.backend}
          projectId={p.projectId}
          film={s.film}
          languages={languages}
          language={language}
          primaryLanguage={p.primaryLanguage}
          onApply={(doc) => {
            session.commit(doc);
            close();
          }}
          onClose={close}
        />
      )}
      {dialog === "export" && (
        <ExportDialog
          store={store}
          film={s.film}
          languages={languages}
          chosen={exporting.exportLanguages}
          library={exporting.toLibrary}
          playhead={s.playhead}
          busy={s.busy}
          progress={s.progress}
          jobRunning={exporting.exportJob !== null}
          onChosen={exporting.setExportLanguages}
          onLibrary={exporting.setToLibrary}
          onPoster={(posterTime) => session.commit({ ...s.film, posterTime })}
          onExport={() => void exporting.runExport()}
          onCancel={exporting.cancel}
          onClose={close}
        />
      )}
      {dialog === "settings" && (
        <VideoSettingsDialog
          store={store}
          film={s.film}
          name={s.name}
          media={library.media ?? []}
          appleFormats={p.appleFormats}
          busy={s.busy}
          progress={s.progress}
          error={s.error}
          onRename={(name) => session.rename(name)}
          onCommit={(doc) => session.commit(doc)}
          onFormatCopy={(size) => session.formatCopy(size)}
          onChooseMusic={() => {
            close();
            picking.openPicker("music");
          }}
          onImport={(file) => void importFile("music", file)}
          onClose={close}
        />
      )}
      {picker && (
        <MediaPicker
          role={picker}
          film={s.film}
          media={library.media ?? []}
          filter={library.filter}
          search={library.search}
          canLoadMore={library.canLoadMore}
          designs={picking.designs}
          failure={firstFailure([picking.designsRead, library.sourcesRead])}
          busy={s.busy}
          progress={s.progress}
          error={s.error}
          onFilter={library.setFilter}
          onSearch={library.setSearch}
          onLoadMore={library.loadMore}
          onChoose={(item) => picking.choose(picker, item)}
          onImport={(file) => void importFile(picker, file)}
          onDesign={(id) => void picking.addDesign(id)}
          onClose={() => picking.setPicker(null)}
        />
      )}
    </>
  );
}
