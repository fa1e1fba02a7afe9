// Who may see what. Shared by the endpoint families.

export function folderRole(state, folder, userId) {
  if (!folder) return null;
  if (folder.ownerId === userId) return "owner";
  return folder.members.find((m) => m.userId === userId)?.role ?? null;
}

export function canReadSession(state, session, userId) {
  if (session.userId === userId || session.noteTakerId === userId) return true;
  const folder = session.folderId ? state.folders.get(session.folderId) : null;
  return folder ? folderRole(state, folder, userId) !== null : false;
}

export const isNoteTakerUser = (user) =>
  ["notetaker", "serviceprovider", "worker"].includes(
    String(user.role ?? "")
      .toLowerCase()
      .replace(/[^a-z0-9]/g, ""),
  );
export const isInstructorUser = (user) =>
  String(user.org?.user_type ?? "")
    .trim()
    .toLowerCase() === "instructor";
