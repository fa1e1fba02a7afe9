// One folder's sessions: header, the instructor's actions, client-side search,
// paging and selection, the per-session menu and the folder's dialogs, as parts
// reading one store the view makes.
import { ListSearchField, PageHeader } from "@shell/ui/lists/pageHeader";
import { useTranslation } from "@shell/i18n";
import { useDateFormat } from "@shell/lib/format";
import { useListTable } from "@shell/ui/lists/listTable";
import { ViewToggle } from "@shell/ui/lists/sections";
import { TooltipProvider } from "@shell/ui/tooltip";
import type { LocalSession } from "../../data/sessions/types";
import {
  FolderActionsPart,
  FolderDialogsPart,
  FolderPagerPart,
  FolderSelectionPart,
  FolderSessionsPart,
} from "./FolderDetailParts";
import type { FolderDetailViewProps } from "./folderInputs";
import { FolderPageStoreProvider, useFolderInputs, useFolderPage, useFolderPageStore } from "./folderPageStore";

export type { FolderDetailViewProps } from "./folderInputs";

const NO_SORT_KEYS: readonly string[] = [];
const noValue = () => null;
const sessionId = (s: LocalSession) => s.localId;
const titleMatches = (s: LocalSession, needle: string) => s.title.toLowerCase().includes(needle);

export function FolderDetailView(props: FolderDetailViewProps) {
  return (
    <FolderPageStoreProvider inputs={props}>
      <TooltipProvider delayDuration={300}>
        <FolderPage />
      </TooltipProvider>
    </FolderPageStoreProvider>
  );
}

function FolderPage() {
  const inputs = useFolderInputs();
  const { t } = useTranslation();
  useDateFormat();
  const store = useFolderPageStore();
  const view = useFolderPage((s) => s.view);
  const list = useListTable({
    items: inputs.sessions,
    getId: sessionId,
    sortKeys: NO_SORT_KEYS,
    valueOf: noValue,
    matches: titleMatches,
    pageSize: 5,
  });
  return (
    <>
      <div className="flex min-h-0 flex-1 flex-col gap-4 overflow-y-auto px-4 py-6 pb-24 sm:px-8">
        <PageHeader title={inputs.folderTitle} onBack={inputs.onNavigateHome}>
          <ViewToggle view={view} onViewChange={(next) => store.getState().set({ view: next })} />
          <ListSearchField
            value={list.query}
            onChange={list.setQuery}
            placeholder={t("folder.searchPlaceholder")}
            ariaLabel={t("folder.searchAriaLabel")}
          />
        </PageHeader>
        <FolderActionsPart />
        <section>
          <FolderSessionsPart list={list} />
        </section>
        <FolderPagerPart list={list} />
      </div>
      <FolderSelectionPart list={list} />
      <FolderDialogsPart />
    </>
  );
}
