/** The page root. Later work wires the page's services and hooks here. */
export function App() {
  return null;
}
