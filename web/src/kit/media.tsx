import { useState, type CSSProperties, type ImgHTMLAttributes } from "react";
import { mergeClasses } from "./classes";
import { ImageOffIcon } from "./icons";

export function MissingImage({ label = "Missing image", className }: { label?: string; className?: string }) {
  return (
    <div role="img" aria-label={label} className={mergeClasses("tv-missing-image", className)}>
      <ImageOffIcon size={24} />
    </div>
  );
}

/** The address with "cors=1" added, for http and https addresses; null for any other. */
export function corsUrl(url: string): string | null {
  if (!/^https?:/i.test(url)) return null;
  return `${url}${url.includes("?") ? "&" : "?"}cors=1`;
}

export interface SafeImageProps extends ImgHTMLAttributes<HTMLImageElement> {
  missing?: boolean;
}

/** An image that retries once with cross-origin headers and shows a placeholder when it fails for good. */
export function SafeImage(props: SafeImageProps) {
  const { src, missing, ...rest } = props;
  return <SafeImageFor key={src ?? ""} {...rest} src={src} missing={missing} />;
}

function SafeImageFor({ src, alt, loading = "lazy", decoding = "async", onError, missing, className, ...rest }: SafeImageProps) {
  const [attempt, setAttempt] = useState<"first" | "cors" | "failed">("first");
  const retry = src ? corsUrl(src) : null;
  if (missing || !src || attempt === "failed") return <MissingImage className={className} />;
  return (
    <img
      {...rest}
      className={className}
      alt={alt}
      loading={loading}
      decoding={decoding}
      crossOrigin="anonymous"
      src={attempt === "cors" && retry ? retry : src}
      onError={(e) => {
        onError?.(e);
        setAttempt(attempt === "first" && retry ? "cors" : "failed");
      }}
    />
  );
}

export interface DeviceGeometry {
  intrinsicSize: { width: number; height: number };
  screen: { x: number; y: number; width: number; height: number; radius: number };
}

export interface FramedMediaProps {
  src: string;
  alt?: string;
  frame?: string;
  geometry?: DeviceGeometry;
  style?: CSSProperties;
  imageStyle?: CSSProperties;
  priority?: boolean;
  imageIndex?: number;
  video?: boolean;
}

export function FramedMedia({ src, alt = "", frame, geometry, style, imageStyle, priority, imageIndex, video }: FramedMediaProps) {
  const media = (extra: CSSProperties) =>
    video ? (
      <video src={src} autoPlay muted loop playsInline preload="metadata" data-image-index={imageIndex} style={{ objectFit: "cover", ...extra, ...imageStyle }} />
    ) : (
      <img
        src={src}
        alt={alt}
        draggable={false}
        loading={priority ? "eager" : "lazy"}
        fetchPriority={priority ? "high" : undefined}
        data-image-index={imageIndex}
        style={{ ...extra, ...imageStyle }}
      />
    );
  if (!frame || !geometry) return <div style={style}>{media({ width: "100%", height: "100%" })}</div>;
  const { intrinsicSize, screen } = geometry;
  return (
    <div className="tv-framed" style={{ aspectRatio: `${intrinsicSize.width} / ${intrinsicSize.height}`, containerType: "size", ...style }}>
      {media({
        position: "absolute",
        left: `${screen.x * 100}%`,
        top: `${screen.y * 100}%`,
        width: `${screen.width * 100}%`,
        height: `${screen.height * 100}%`,
        objectFit: "cover",
        objectPosition: "top center",
        borderRadius: `${screen.radius * 100}cqw`,
      })}
      <img src={frame} alt="" aria-hidden="true" className="tv-framed-frame" draggable={false} />
    </div>
  );
}
