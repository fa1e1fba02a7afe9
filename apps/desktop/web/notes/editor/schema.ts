// The stored note schema: node and mark types with their attributes are a
// format shared with the collaboration server and professional-notes orders,
// so editor, tests and exports all build it from this one list.
import type { AnyExtension, Extensions } from "@tiptap/core";
import StarterKit from "@tiptap/starter-kit";
import Highlight from "@tiptap/extension-highlight";
import Link, { isAllowedUri } from "@tiptap/extension-link";
import Subscript from "@tiptap/extension-subscript";
import Superscript from "@tiptap/extension-superscript";
import { Color, FontFamily, FontSize, TextStyle } from "@tiptap/extension-text-style";
import TextAlign from "@tiptap/extension-text-align";
import { TaskItem, TaskList } from "@tiptap/extension-list";
import Typography from "@tiptap/extension-typography";
import { configureMathematics, type MathEditRequest } from "../math/mathematics";
import { ImageWithAlt } from "../images/imageWithAlt";

export const LINK_CLASS = "text-primary underline cursor-pointer";
// Links keep the editor's own scheme check: http, https, ftp, ftps, mailto,
// tel, callto, sms, cid and xmpp; others are refused (pasted: empty href).

// A pasted link with a refused scheme keeps its text and mark, with an empty href.
const NoteLink = Link.extend({
  parseHTML() {
    return [{ tag: "a[href]" }];
  },
  addAttributes() {
    const parent = this.parent?.() ?? {};
    return {
      ...parent,
      href: {
        default: null,
        parseHTML: (el: HTMLElement) => {
          const href = el.getAttribute("href");
          return href && isAllowedUri(href, this.options.protocols) ? href : "";
        },
      },
    };
  },
});

// A highlight without a colour stores null, not an empty text.
const NoteHighlight = Highlight.extend({
  addAttributes() {
    const parent = this.parent?.() ?? {};
    return {
      ...parent,
      color: {
        default: null,
        parseHTML: (el: HTMLElement) => el.getAttribute("data-color") || el.style.backgroundColor || null,
        renderHTML: (attrs: { color?: string | null }) =>
          attrs.color ? { "data-color": attrs.color, style: `background-color: ${attrs.color}; color: inherit` } : {},
      },
    };
  },
});

export interface NoteSchemaOptions {
  /** With collaboration the Yjs binding keeps the undo history instead. */
  ownHistory?: boolean;
  onEditMath?: (request: MathEditRequest) => void;
  /** Replaces the image node (the editor adds its drawn view). */
  image?: AnyExtension;
}

export function noteSchemaExtensions(options: NoteSchemaOptions = {}): Extensions {
  const ownHistory = options.ownHistory ?? true;
  return [
    StarterKit.configure({
      heading: { levels: [1, 2, 3, 4, 5, 6] },
      undoRedo: ownHistory ? { depth: 100, newGroupDelay: 500 } : false,
      link: false,
    }),
    NoteLink.configure({
      openOnClick: false,
      autolink: true,
      linkOnPaste: true,
      defaultProtocol: "http",
      HTMLAttributes: { class: LINK_CLASS, target: "_blank", rel: "noopener noreferrer nofollow" },
    }),
    Typography,
    NoteHighlight.configure({ multicolor: true }),
    Subscript,
    Superscript,
    configureMathematics(options.onEditMath),
    TextStyle,
    Color,
    FontFamily,
    FontSize,
    TextAlign.configure({
      types: ["heading", "paragraph"],
      alignments: ["left", "center", "right", "justify"],
      defaultAlignment: null,
    }),
    options.image ?? ImageWithAlt,
    TaskList,
    TaskItem.configure({ nested: true }),
  ];
}
