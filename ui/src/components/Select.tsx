// The page's select control. For now a native select with the same interface; the
// custom select with colour dots and keyboard search takes its place here.

export interface SelectOption {
  value: string;
  label: string;
  color?: string;
}

export function Select({
  value,
  options,
  onChange,
  ariaLabel,
  disabled,
  className,
}: {
  value: string;
  options: readonly SelectOption[];
  onChange: (value: string) => void;
  ariaLabel: string;
  disabled?: boolean;
  className?: string;
}) {
  return (
    <select
      className={className ? `select ${className}` : "select"}
      aria-label={ariaLabel}
      value={value}
      disabled={disabled}
      onChange={(e) => onChange(e.target.value)}
    >
      {options.map((o) => (
        <option key={o.value} value={o.value}>
          {o.label}
        </option>
      ))}
    </select>
  );
}
