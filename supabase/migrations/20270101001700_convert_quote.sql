-- Turns a quote into an invoice in one transaction: the quote is locked first, so two conversions
-- of one quote (a double click, a retry) cannot both store an invoice, and any failure leaves the
-- quote and the invoice as they were.
create function public.convert_quote_to_invoice(p_quote_id uuid, p_invoice jsonb, p_items jsonb) returns void
language plpgsql
security invoker
set search_path = ''
as $$
declare
  v_status text;
begin
  select q.status into v_status from public.quotes q where q.id = p_quote_id for update;
  if not found then
    raise exception 'Quote not found' using errcode = 'P0002';
  end if;
  if v_status = 'invoiced' then
    raise exception 'This quote has already been converted to an invoice.' using errcode = 'P0001';
  end if;
  perform kestrel_private.save_document('public.invoices', 'public.invoice_items', 'invoice_id',
                                        coalesce(p_invoice, '{}'::jsonb) || jsonb_build_object('quote_id', p_quote_id),
                                        p_items);
  update public.quotes set status = 'invoiced', updated_at = now() where id = p_quote_id;
end
$$;

revoke all on function public.convert_quote_to_invoice(uuid, jsonb, jsonb) from public, anon;
grant execute on function public.convert_quote_to_invoice(uuid, jsonb, jsonb) to authenticated, service_role;
