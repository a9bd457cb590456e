// Screen recordings and video layers: loading, the time a recording shows at a layer time,
// exact seeks for exports and loose following during playback. Frames are decoded into a
// canvas no larger than 2400 pixels on its longer side.

/** How far a recording may drift from its time before it jumps: while playing, and when paused. */
export interface FollowTolerance {
  playing: number;
  paused: number;
}

/** The designer's canvas and motion previews. */
export const DESIGN_FOLLOW: FollowTolerance = { playing: 0.25, paused: 0.04 };

export const RECORDING_FAILED = "Recording could not be loaded";
export const RECORDING_MAX_SIDE = 2400;
const LOAD_TIMEOUT_MS = 30_000;
/**
 * How long an exact seek may take before drawing goes on. Longer than playback would need: an
 * export that went on early would put the previous frame into the film.
 */
const SEEK_WAIT_MS = 20_000;
const FRAME_WAIT_MS = 250;

/** The recording's own time at a layer time. */
export function recordingTime(t: number, duration: number, trimStart = 0, loop = false): number {
  const span = Math.max(0.04, duration - trimStart);
  if (loop) return trimStart + (((t % span) + span) % span);
  return trimStart + Math.min(Math.max(0, t), span - 1 / 30);
}

/** Where a seek lands: within the recording, a little before its end. */
export const seekTarget = (time: number, duration: number) => Math.min(Math.max(0, time), Math.max(0, duration - 0.02));

export function frameSize(width: number, height: number, maxSide = RECORDING_MAX_SIDE): { width: number; height: number } {
  const k = Math.min(1, maxSide / Math.max(width, height, 1));
  return { width: Math.max(1, Math.round(width * k)), height: Math.max(1, Math.round(height * k)) };
}

export class Recording {
  readonly frame: HTMLCanvasElement;

  private constructor(readonly video: HTMLVideoElement, maxSide: number) {
    this.frame = Object.assign(document.createElement("canvas"), frameSize(video.videoWidth, video.videoHeight, maxSide));
  }

  /** Muted, inline, cross-origin; fails with `failure` ("Recording could not be loaded") on an error or after the wait. */
  static load(url: string, { maxSide = RECORDING_MAX_SIDE, waitMs = LOAD_TIMEOUT_MS, failure = RECORDING_FAILED } = {}): Promise<Recording> {
    const video = document.createElement("video");
    video.crossOrigin = "anonymous";
    video.muted = true;
    video.playsInline = true;
    video.preload = "auto";
    return new Promise<Recording>((resolve, reject) => {
      const fail = () => {
        clearTimeout(timer);
        video.removeAttribute("src");
        reject(new Error(failure));
      };
      const timer = setTimeout(fail, waitMs);
      video.onloadeddata = () => {
        clearTimeout(timer);
        const recording = new Recording(video, maxSide);
        recording.capture();
        resolve(recording);
      };
      video.onerror = fail;
      video.src = url;
    });
  }

  get duration(): number {
    return Number.isFinite(this.video.duration) ? this.video.duration : 0;
  }

  /** Seeks exactly (exports, paused previews), holding the recording still; waits for the seek, at most 20 seconds. */
  seek(time: number): Promise<void> {
    this.pause();
    const target = seekTarget(time, this.duration);
    if (Math.abs(this.video.currentTime - target) <= 0.001) return Promise.resolve();
    return new Promise<void>((resolve) => {
      const done = () => {
        clearTimeout(timer);
        this.video.removeEventListener("seeked", done);
        resolve();
      };
      const timer = setTimeout(done, SEEK_WAIT_MS);
      this.video.addEventListener("seeked", done);
      this.video.currentTime = target;
    }).then(() => this.framePresented());
  }

  /**
   * After a seek the browser may hand out the new frame a little later than "seeked" (a busy
   * machine drew black): wait for the frame to be presented, briefly.
   */
  private framePresented(): Promise<void> {
    if (!("requestVideoFrameCallback" in this.video)) return Promise.resolve();
    return new Promise((resolve) => {
      const timer = setTimeout(resolve, FRAME_WAIT_MS);
      this.video.requestVideoFrameCallback(() => {
        clearTimeout(timer);
        resolve();
      });
    });
  }

  /** During playback: a playing recording jumps only when `tolerance.playing` off, a paused one when `tolerance.paused` off. */
  follow(time: number, playing: boolean, tolerance: FollowTolerance = DESIGN_FOLLOW): void {
    const target = seekTarget(time, this.duration);
    const off = Math.abs(this.video.currentTime - target);
    if (playing) {
      if (off > tolerance.playing) this.video.currentTime = target;
      if (this.video.paused) this.play();
    } else {
      this.pause();
      if (off > tolerance.paused) this.video.currentTime = target;
    }
  }

  /**
   * A live preview's step: while playing the recording plays along and jumps only when
   * `tolerance.playing` off; when paused it stands still and, when more than `tolerance.paused`
   * off, is seeked exactly (waiting for the frame).
   */
  async align(time: number, playing: boolean, tolerance: FollowTolerance): Promise<void> {
    if (playing) return this.follow(time, true, tolerance);
    this.pause();
    if (Math.abs(this.video.currentTime - seekTarget(time, this.duration)) > tolerance.paused) await this.seek(time);
  }

  /** The sound of a playing recording: silent at 0. */
  setVolume(volume: number): void {
    const v = Math.min(1, Math.max(0, volume));
    this.video.volume = v;
    this.video.muted = v === 0;
  }

  pause(): void {
    if (!this.video.paused) this.video.pause();
  }

  /** Plays; when the browser refuses sound without a user gesture, plays silently instead. */
  private play(): void {
    void this.video.play().catch((error: unknown) => {
      if (error instanceof DOMException && error.name === "NotAllowedError" && !this.video.muted) {
        this.video.muted = true;
        void this.video.play().catch(() => undefined);
      }
    });
  }

  /** Copies the frame the recording shows into the frame canvas. */
  capture(): void {
    this.frame.getContext("2d")?.drawImage(this.video, 0, 0, this.frame.width, this.frame.height);
  }

  release(): void {
    this.video.pause();
    this.video.removeAttribute("src");
    this.video.load();
  }
}
