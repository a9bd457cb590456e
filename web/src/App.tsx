export function App() {
  return <main className="app">Talvoy</main>;
}
