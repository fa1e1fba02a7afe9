// The page runs under a content security policy without eval. Schema
// validation must not even probe for it: the probe alone is reported as a
// policy violation.
import { config } from "zod/mini";

config({ jitless: true });
