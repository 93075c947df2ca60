// The locale's texts of dates and times, one formatter per set of options for the life of
// the page. The web engine builds a new formatter for every toLocale…String call, some
// 50 KB held outside what its collector counts, so each render of a list of dates left
// megabytes behind until a full collection, which a page holding a large list rarely has.
// The options name the fields shown: a formatter has no toLocale…String defaults.
const formatters = new Map<string, Intl.DateTimeFormat>();

export function localText(at: Date | number, options: Intl.DateTimeFormatOptions): string {
  const key = JSON.stringify(options);
  let formatter = formatters.get(key);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat(undefined, options);
    formatters.set(key, formatter);
  }
  return formatter.format(at);
}

// What toLocaleDateString() shows.
export const NUMERIC_DATE: Intl.DateTimeFormatOptions = { year: "numeric", month: "numeric", day: "numeric" };
