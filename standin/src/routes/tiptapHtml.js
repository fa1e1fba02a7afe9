// The service's own rendering of a stored rich-text document to HTML, by the
// node and mark tables of the note schema. Unknown types render their content.

const escapeText = (s) => String(s).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
const escapeAttr = (s) => escapeText(s).replace(/"/g, "&quot;");

const SAFE_LINK = /^(https?:|mailto:|tel:)/i;
const SAFE_IMAGE = /^(https?:|data:image\/)/i;
// Style values are copied into a style attribute: keep them to plain tokens.
const SAFE_STYLE_VALUE = /^[\w\s#%.,'"()-]+$/;

function attrs(list) {
  return list
    .filter(([, v]) => v !== null && v !== undefined && v !== false)
    .map(([k, v]) => (v === true ? ` ${k}` : ` ${k}="${escapeAttr(v)}"`))
    .join("");
}

function alignStyle(node) {
  const a = node.attrs?.textAlign;
  return ["left", "center", "right", "justify"].includes(a) ? `text-align: ${a}` : null;
}

function wrapMark(mark, inner) {
  const a = mark.attrs ?? {};
  switch (mark.type) {
    case "bold":
      return `<strong>${inner}</strong>`;
    case "italic":
      return `<em>${inner}</em>`;
    case "underline":
      return `<u>${inner}</u>`;
    case "strike":
      return `<s>${inner}</s>`;
    case "code":
      return `<code>${inner}</code>`;
    case "subscript":
      return `<sub>${inner}</sub>`;
    case "superscript":
      return `<sup>${inner}</sup>`;
    case "link": {
      const href = typeof a.href === "string" && SAFE_LINK.test(a.href) ? a.href : "";
      return `<a${attrs([
        ["target", a.target ?? "_blank"],
        ["rel", a.rel ?? "noopener noreferrer nofollow"],
        ["class", a.class ?? "text-primary underline cursor-pointer"],
        ["href", href],
        ["title", a.title ?? null],
      ])}>${inner}</a>`;
    }
    case "highlight": {
      const c = typeof a.color === "string" && SAFE_STYLE_VALUE.test(a.color) ? a.color : null;
      return c
        ? `<mark${attrs([
            ["data-color", c],
            ["style", `background-color: ${c}; color: inherit`],
          ])}>${inner}</mark>`
        : `<mark>${inner}</mark>`;
    }
    case "textStyle": {
      const decl = [
        ["color", a.color],
        ["font-family", a.fontFamily],
        ["font-size", a.fontSize],
      ]
        .filter(([, v]) => typeof v === "string" && v && SAFE_STYLE_VALUE.test(v))
        .map(([k, v]) => `${k}: ${v}`)
        .join("; ");
      return decl ? `<span style="${escapeAttr(decl)}">${inner}</span>` : `<span>${inner}</span>`;
    }
    default:
      return inner;
  }
}

function children(node) {
  return Array.isArray(node.content) ? node.content.map(render).join("") : "";
}

export function render(node) {
  if (!node || typeof node !== "object") return "";
  const a = node.attrs ?? {};
  switch (node.type) {
    case "doc":
      return children(node);
    case "text": {
      let out = escapeText(typeof node.text === "string" ? node.text : "");
      for (const mark of Array.isArray(node.marks) ? node.marks : []) out = wrapMark(mark, out);
      return out;
    }
    case "paragraph":
      return `<p${attrs([["style", alignStyle(node)]])}>${children(node)}</p>`;
    case "heading": {
      const level = Number.isInteger(a.level) && a.level >= 1 && a.level <= 6 ? a.level : 1;
      return `<h${level}${attrs([["style", alignStyle(node)]])}>${children(node)}</h${level}>`;
    }
    case "hardBreak":
      return "<br>";
    case "blockquote":
      return `<blockquote>${children(node)}</blockquote>`;
    case "bulletList":
      return `<ul>${children(node)}</ul>`;
    case "orderedList": {
      const start = Number.isInteger(a.start) && a.start !== 1 ? a.start : null;
      return `<ol${attrs([
        ["start", start],
        ["type", a.type ?? null],
      ])}>${children(node)}</ol>`;
    }
    case "listItem":
      return `<li>${children(node)}</li>`;
    case "taskList":
      return `<ul data-type="taskList">${children(node)}</ul>`;
    case "taskItem": {
      const checked = a.checked === true;
      return `<li data-type="taskItem" data-checked="${checked}"><label><input type="checkbox"${checked ? " checked" : ""}><span></span></label><div>${children(node)}</div></li>`;
    }
    case "codeBlock": {
      const lang = typeof a.language === "string" && /^[\w+-]+$/.test(a.language) ? `language-${a.language}` : null;
      const text = (node.content ?? []).map((c) => escapeText(c.text ?? "")).join("");
      return `<pre><code${attrs([["class", lang]])}>${text}</code></pre>`;
    }
    case "horizontalRule":
      return "<hr>";
    case "image": {
      const src = typeof a.src === "string" && SAFE_IMAGE.test(a.src) ? a.src : null;
      return `<img${attrs([
        ["src", src],
        ["alt", typeof a.alt === "string" ? a.alt : ""],
        ["title", a.title ?? null],
        ["width", a.width ?? null],
        ["height", a.height ?? null],
      ])}>`;
    }
    case "inlineMath":
      return `<span${attrs([
        ["data-type", "inline-math"],
        ["data-latex", String(a.latex ?? "")],
      ])}></span>`;
    case "blockMath":
      return `<div${attrs([
        ["data-type", "block-math"],
        ["data-latex", String(a.latex ?? "")],
      ])}></div>`;
    default:
      return children(node);
  }
}
