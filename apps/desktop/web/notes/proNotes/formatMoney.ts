// Prices of orders: amounts arrive in the currency's minor units.

const SYMBOLS: Record<string, string> = { usd: "$", gbp: "£", cad: "CA$", eur: "€" };

export function formatMoney(amount: number, currency: string): string {
  const code = currency.toLowerCase();
  const symbol = SYMBOLS[code] ?? `${currency.toUpperCase()} `;
  const value = (amount / 100).toFixed(2).replace(/\.00$/, "");
  return `${symbol}${value}`;
}
