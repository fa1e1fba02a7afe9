// One picture in a note, with its description under it and an ALT button.
import { useContext, useState } from "react";
import { NodeViewWrapper, type NodeViewProps } from "@tiptap/react";
import { useTranslation } from "@shell/i18n";
import { ALT_CAPTION_LIMIT } from "./altText";
import { AltTextContext } from "./altTextContext";

export function ImageNodeView({ node, editor, getPos }: NodeViewProps) {
  const { t } = useTranslation();
  const ctx = useContext(AltTextContext);
  const [expanded, setExpanded] = useState(false);
  const src = typeof node.attrs.src === "string" ? node.attrs.src : "";
  const alt = typeof node.attrs.alt === "string" ? node.attrs.alt : "";
  const long = alt.length > ALT_CAPTION_LIMIT;

  return (
    <NodeViewWrapper className="note-image group/image my-2" data-drag-handle="">
      <div className="relative inline-block max-w-full">
        <img
          src={src}
          alt={alt}
          title={node.attrs.title ?? undefined}
          width={node.attrs.width ?? undefined}
          height={node.attrs.height ?? undefined}
          draggable={false}
          className="max-w-full rounded-md"
        />
        {editor.isEditable && (
          <button
            type="button"
            aria-label={t("editor.altText.addAltText")}
            className="absolute right-2 bottom-2 rounded bg-background/90 px-1.5 py-0.5 text-xs font-semibold opacity-0 shadow group-hover/image:opacity-100 focus-visible:opacity-100 focus-visible:ring-2 focus-visible:ring-ring"
            onMouseDown={(e) => e.stopPropagation()}
            onClick={(e) => {
              e.preventDefault();
              e.stopPropagation();
              const pos = typeof getPos === "function" ? getPos() : undefined;
              ctx?.openAltTextModal(src, typeof pos === "number" ? pos : -1);
            }}
          >
            {t("editor.altText.altBadge")}
          </button>
        )}
      </div>
      {alt !== "" && (
        <p className="mt-1 text-xs text-muted-foreground" data-testid="alt-caption">
          {t("editor.altText.altLabel")} {long && !expanded ? `${alt.slice(0, ALT_CAPTION_LIMIT)}... ` : alt}
          {long && (
            <button
              type="button"
              aria-expanded={expanded}
              className="ml-1 underline"
              onClick={(e) => {
                e.stopPropagation();
                setExpanded((v) => !v);
              }}
            >
              {expanded ? t("common.showLess") : t("editor.altText.readMore")}
            </button>
          )}
        </p>
      )}
    </NodeViewWrapper>
  );
}
