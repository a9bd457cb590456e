"""A 2-second film exported through the real window: the page draws 60 frames on a canvas, sends
them as JPEG 0.92 through the frame stream as the export driver does (prepare, start, one push per
frame with "x-video-id", finish), saves the result into a chosen folder, and ffprobe reads it as 60 frames at 30/1."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

from webdriver import Session, cleanup, private_home
from checks import check, summary

FILM = """
const id = crypto.randomUUID();
const invoke = (command, payload, headers) => window.__TALVOY_BRIDGE__.invoke(command, payload, headers);
try {
  await invoke("prepare_creative_video", { id });
  await invoke("start_creative_stream", { id, input: {
    width: 320, height: 240, fps: 30, store: "apple", music: null,
    scenes: [{ kind: "card", url: null, duration: 2, trimStart: 0, volume: 0, motion: "none", transition: "cut" }],
  } });
  const canvas = Object.assign(document.createElement("canvas"), { width: 320, height: 240 });
  const ctx = canvas.getContext("2d");
  for (let n = 0; n < 60; n++) {
    ctx.fillStyle = "#1e293b";
    ctx.fillRect(0, 0, 320, 240);
    ctx.fillStyle = "#f59e0b";
    ctx.fillRect(n * 5, 90, 40, 60);
    const jpeg = await new Promise((resolve) => canvas.toBlob(resolve, "image/jpeg", 0.92));
    await invoke("push_creative_frame", await jpeg.arrayBuffer(), { "x-video-id": id });
  }
  const result = await invoke("finish_creative_stream", { id });
  await invoke("choose_export_folder", {});
  const saved = await invoke("save_creative_video", { id, name: "film.mp4" });
  await invoke("release_creative_video", { id });
  return { result, saved };
} catch (e) {
  await invoke("cancel_creative_video", { id }).catch(() => undefined);
  return { error: String(e) };
}
"""


def program_beside_renderer(binary, renderer):
    """The window finds the renderer beside its own executable: a folder holding a link to the
    built program (a copy across file systems) and the built renderer."""
    folder = tempfile.mkdtemp(prefix="talvoy-export-", dir=os.path.dirname(binary))
    program = os.path.join(folder, "talvoy")
    try:
        os.link(binary, program)
    except OSError:
        shutil.copy2(binary, program)
    os.symlink(renderer, os.path.join(folder, "clipwright"))
    return folder, program


def export_window(binary, renderer):
    """A private home with a "films" folder that the scripted folder dialog picks, and the program
    beside the renderer: (home, env, folder of the program, program, films)."""
    home, env = private_home()
    folder, program = program_beside_renderer(binary, renderer)
    films = os.path.join(home, "films")
    os.makedirs(films)
    script = os.path.join(home, "dialogs.json")
    with open(script, "w") as f:
        json.dump({"pick": [[films]]}, f)
    env["TALVOY_TEST_DIALOGS"] = script
    return home, env, folder, program, films


def main():
    home, env, folder, program, films = export_window(sys.argv[1], sys.argv[2])
    session = Session(program, env)
    try:
        session.run('while (document.readyState !== "complete") await new Promise(r => setTimeout(r, 20));')
        answer = session.run(FILM) or {}
        result = answer.get("result") or {}
        check("the frame stream finishes with an MP4 result",
              result.get("mimeType") == "video/mp4" and result.get("size", 0) > 0 and result.get("id"), answer)
        saved = answer.get("saved")
        check("the film is saved into the chosen folder", saved == os.path.join(films, "film.mp4"), answer)
        probe = subprocess.run(
            ["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
             "-show_entries", "stream=nb_read_frames,r_frame_rate,width,height", "-of", "json", saved or os.devnull],
            capture_output=True, text=True)
        streams = json.loads(probe.stdout or "{}").get("streams", [{}])
        stream = streams[0] if streams else {}
        check("ffprobe reads 60 frames at 30/1 and 320 × 240",
              stream.get("nb_read_frames") == "60" and stream.get("r_frame_rate") == "30/1" and
              (stream.get("width"), stream.get("height")) == (320, 240), (saved, stream, probe.stderr))
    finally:
        session.close()
        cleanup(home)
        shutil.rmtree(folder, ignore_errors=True)
    return summary()


if __name__ == "__main__":
    sys.exit(main())
