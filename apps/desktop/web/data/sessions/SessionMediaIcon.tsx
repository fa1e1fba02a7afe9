// The icon of a session's media kind, labelled for screen readers.
import * as React from "react";
import { AudioLinesIcon, FileTextIcon, MonitorPlayIcon } from "lucide-react";
import { useTranslation } from "@shell/i18n";
import type { SessionUpload } from "./types";
import { mediaTypeOf, type MediaType } from "./sessionMedia";

const MEDIA: Record<MediaType, { Icon: typeof AudioLinesIcon; labelKey: string }> = {
  video: { Icon: MonitorPlayIcon, labelKey: "session.mediaTypeVideo" },
  audio: { Icon: AudioLinesIcon, labelKey: "session.mediaTypeAudio" },
  pdf: { Icon: FileTextIcon, labelKey: "session.mediaTypePdf" },
};

type IconProps = Omit<React.ComponentProps<typeof AudioLinesIcon>, "ref" | "type">;

export function MediaTypeIcon({ type, ...props }: { type: MediaType } & IconProps) {
  const { t } = useTranslation();
  const { Icon, labelKey } = MEDIA[type];
  return <Icon role="img" aria-label={t(labelKey)} data-media={type} {...props} />;
}

export function SessionMediaIcon({
  uploads,
  ...props
}: { uploads: readonly Pick<SessionUpload, "mimeType" | "duration">[] } & IconProps) {
  return <MediaTypeIcon type={mediaTypeOf(uploads)} {...props} />;
}
