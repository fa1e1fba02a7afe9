// The first page's merged class names, made by the build step in firstPageLooks.ts.
declare module "virtual:first-page-looks" {
  const looks: import("./firstPageLooks").FirstPageLooks;
  export default looks;
}
