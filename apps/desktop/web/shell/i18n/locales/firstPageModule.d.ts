// The fallback set's first-page groups, made by the build step in firstPageStrings.ts.
declare module "virtual:first-page-strings" {
  type Group = { [key: string]: string | Group };
  const groups: Record<string, Group>;
  export default groups;
}
