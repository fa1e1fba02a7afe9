// The note's block picture: data URLs accepted, the description kept in `alt`.
import Image from "@tiptap/extension-image";
import { ReactNodeViewRenderer } from "@tiptap/react";
import { ImageNodeView } from "./ImageNodeView";

export const ImageWithAlt = Image.extend({
  draggable: true,
  addAttributes() {
    const parent = this.parent?.() ?? {};
    return {
      ...parent,
      alt: { default: "", parseHTML: (el: HTMLElement) => el.getAttribute("alt") ?? "" },
    };
  },
  addNodeView() {
    return ReactNodeViewRenderer(ImageNodeView);
  },
}).configure({ inline: false, allowBase64: true });
